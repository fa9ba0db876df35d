// Keeping the user's choices in an INI file with QSettings.
#include "kept_choices.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace window {

namespace {

constexpr const char *kCall = "QSettings";

// The keys, in the file's one group.
const QString kDevice = QStringLiteral("choices/device");
const QString kHrtf = QStringLiteral("choices/hrtf");
const QString kSound = QStringLiteral("choices/sound");
const QString kOpenFolder = QStringLiteral("choices/open-folder");

base::Error Unusable(const QString &path, const std::string &why)
{
    return { kCall, why, base::ErrorKind::BadFile, QFile::encodeName(path).toStdString() };
}

base::Status Written(QSettings &settings, const QString &path)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return Unusable(path, "it cannot be written");
    return base::Status::Ok();
}

} // namespace

KeptChoices::KeptChoices(const QString &path) : path_(path)
{
    const QFileInfo file(path_);
    if (!file.exists())
        return;
    QSettings settings(path_, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError) {
        problem_ = Unusable(path_, "it cannot be read");
        return;
    }
    // QSettings takes bytes it cannot make sense of for nothing at all: a file that has something
    // in it and yields no choice is not one of ours.
    if (settings.status() == QSettings::FormatError
        || (file.size() > 0 && settings.allKeys().isEmpty())) {
        problem_ = Unusable(path_, "it is not a file of kept choices");
        return;
    }
    kept_ = { settings.value(kDevice).toString(), settings.value(kHrtf).toString(),
              settings.value(kSound).toString(), settings.value(kOpenFolder).toString() };
}

QString KeptChoices::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/virelda/virelda.conf");
}

base::Status KeptChoices::Keep(const Choices &choices)
{
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return Unusable(path_, "its folder cannot be made");
    QSettings settings(path_, QSettings::IniFormat);
    // A file that could not be read is replaced now that the user has chosen.
    settings.clear();
    const auto keep = [&settings](const QString &key, const QString &value) {
        if (!value.isEmpty())
            settings.setValue(key, value);
    };
    keep(kDevice, choices.device);
    keep(kHrtf, choices.hrtf);
    keep(kSound, choices.sound);
    keep(kOpenFolder, choices.openFolder);
    if (base::Status written = Written(settings, path_); !written)
        return written;
    kept_ = choices;
    problem_.reset();
    return base::Status::Ok();
}

base::Status KeptChoices::Forget()
{
    if (!QFileInfo::exists(path_)) {
        kept_ = {};
        return base::Status::Ok();
    }
    QSettings settings(path_, QSettings::IniFormat);
    settings.clear();
    if (base::Status written = Written(settings, path_); !written)
        return written;
    kept_ = {};
    problem_.reset();
    return base::Status::Ok();
}

} // namespace window
