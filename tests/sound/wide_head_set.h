// An HRTF data set whose interaural delay is none of the shipped sets' (tools/make_hrtf_set, at
// 48 kHz), installed under a name of its own in a data folder where OpenAL Soft looks for the
// user's sets ($XDG_DATA_HOME/openal/hrtf). A test that hears that delay at the side knows the
// set was rendered. Its users are given VIRELDA_WIDE_HEAD_SET (the file the build wrote) and
// VIRELDA_WIDE_HEAD_DELAY_FRAMES (the delay it was written with).
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace soundtest {

inline const QString kWideHeadSet = QStringLiteral("Virelda wide head");
/// How much later the far ear hears a source at the side, in frames at 48 kHz.
inline constexpr int kWideHeadDelayFrames = VIRELDA_WIDE_HEAD_DELAY_FRAMES;
inline constexpr double kWideHeadDelayMs = kWideHeadDelayFrames * 1000.0 / 48000;

/// Copies the set into dataHome as kWideHeadSet; what failed and why, or empty.
inline QString InstallWideHeadSet(const QString &dataHome)
{
    const QString folder = dataHome + QStringLiteral("/openal/hrtf");
    if (!QDir().mkpath(folder))
        return QStringLiteral("mkpath(%1) failed").arg(folder);
    QFile set(QStringLiteral(VIRELDA_WIDE_HEAD_SET));
    const QString target = folder + QLatin1Char('/') + kWideHeadSet + QStringLiteral(".mhr");
    if (!set.copy(target))
        return QStringLiteral("copy(%1, %2): %3").arg(set.fileName(), target, set.errorString());
    return {};
}

} // namespace soundtest
