// A user's own HRTF data set for tests: a copy of one the system ships, under a name of its
// own, in a data folder where OpenAL Soft looks for the user's sets ($XDG_DATA_HOME/openal/hrtf).
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace soundtest {

inline const QString kOwnHrtfSet = QStringLiteral("Virelda test set");

/// Copies a shipped set (one for 48 kHz where there is one: a loopback device mixes at that
/// rate) into dataHome as kOwnHrtfSet; the copied file's name, or empty on failure.
inline QString InstallOwnHrtfSet(const QString &dataHome)
{
    const QDir shipped(QStringLiteral("/usr/share/openal/hrtf"));
    const QStringList sets = shipped.entryList({ QStringLiteral("*.mhr") }, QDir::Files);
    if (sets.isEmpty())
        return {};
    const auto for48k = std::find_if(sets.begin(), sets.end(),
                                     [](const QString &name) { return name.contains("48000"); });
    const QString source = for48k != sets.end() ? *for48k : sets.constFirst();
    if (!QDir(dataHome).mkpath(QStringLiteral("openal/hrtf")))
        return {};
    if (!QFile::copy(shipped.filePath(source),
                     dataHome + QStringLiteral("/openal/hrtf/") + kOwnHrtfSet
                             + QStringLiteral(".mhr")))
        return {};
    return source;
}

} // namespace soundtest
