// The status line's texts.
#include "status_line.h"

#include <QStringList>

namespace window {

namespace {

QString Utf8(const std::string &text)
{
    return QString::fromStdString(text);
}

QString HrtfOn(const sound::DeviceReport &device, const QString &why)
{
    QString text = QStringLiteral("HRTF on");
    if (!device.hrtfName.empty())
        text += QStringLiteral(" (%1)").arg(Utf8(device.hrtfName));
    if (!why.isEmpty())
        text += QStringLiteral(", ") + why;
    return text;
}

} // namespace

QString HrtfText(const sound::DeviceReport &device)
{
    using sound::HrtfStatus;
    switch (device.hrtf) {
    case HrtfStatus::Enabled:
        return HrtfOn(device, {});
    case HrtfStatus::Required:
        return HrtfOn(device, QStringLiteral("required by the OpenAL Soft configuration"));
    case HrtfStatus::HeadphonesDetected:
        return HrtfOn(device, QStringLiteral("for the headphones found"));
    case HrtfStatus::Disabled:
        return device.hrtfRequested ? QStringLiteral("HRTF off: no HRTF data set could be used")
                                    : QStringLiteral("HRTF off: not requested at Low quality");
    case HrtfStatus::Denied:
        return QStringLiteral("HRTF off: denied by the OpenAL Soft configuration");
    case HrtfStatus::UnsupportedFormat:
        return QStringLiteral("HRTF off: the output format does not allow it");
    case HrtfStatus::Unknown:
        break;
    }
    return QStringLiteral("HRTF off: the engine gives no reason");
}

QString StatusText(const sound::SceneReport &report, const std::string &chosenAlgorithm)
{
    if (!report.built)
        return QStringLiteral("Not initialised");

    QStringList lines;
    lines << (report.playing ? QStringLiteral("Playing") : QStringLiteral("Ready"));
    QString output = QStringLiteral("Output: ") + Utf8(report.device.name);
    if (report.device.sampleRate > 0)
        output += QStringLiteral(", %1 Hz").arg(report.device.sampleRate);
    lines << output << HrtfText(report.device);
    if (!report.resampler.empty())
        lines << QStringLiteral("Resampler: ") + Utf8(report.resampler);
    if (chosenAlgorithm != report.algorithm3D)
        lines << QStringLiteral("The new quality applies at the next Initialise.");
    return lines.join(u'\n');
}

QString LostOutputText()
{
    return QStringLiteral("Sound output lost: the sound server stopped or the device was "
                          "removed.");
}

} // namespace window
