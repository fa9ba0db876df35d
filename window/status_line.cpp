// The status line's texts.
#include "status_line.h"
#include "built_in_sounds.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QStringList>

namespace window {

namespace {

// Decodes the bytes as UTF-8, and invalid sequences do not survive the conversion. The result is
// therefore for showing, not for comparing with the engine's own strings.
QString Utf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// The data set's file wins over its name, and with neither the brackets are left out. The reason,
// if there is one, comes last: "HRTF on (default-48000), for the headphones found".
QString HrtfOn(const sound::DeviceReport &device, const QString &why)
{
    QString text = QStringLiteral("HRTF on");
    // A set made from a SOFA file of the user's goes by that file's name.
    if (!device.hrtfFile.empty())
        text += QStringLiteral(" (%1)").arg(QFileInfo(Utf8(device.hrtfFile)).fileName());
    else if (!device.hrtfName.empty())
        text += QStringLiteral(" (%1)").arg(Utf8(device.hrtfName));
    if (!why.isEmpty())
        text += QStringLiteral(", ") + why;
    return text;
}

/// The engine took another data set than the one asked for: it cannot use that one at the
/// device's rate (or could not read it).
QString Refused(const sound::DeviceReport &device)
{
    // Nothing was refused if no set was asked for, or if the set in use matches the request by
    // name or by file. Both are compared because the request may hold either, as the line that
    // builds the shown name also allows for.
    if (device.asked.hrtf.empty() || device.hrtfName == device.asked.hrtf
        || device.hrtfFile == device.asked.hrtf)
        return {};
    const QString asked = sound::NamesHrtfFile(device.asked.hrtf)
            ? QFileInfo(Utf8(device.asked.hrtf)).fileName()
            : Utf8(device.asked.hrtf);
    // Starts with a colon because HrtfText appends it straight to HrtfOn's text. With "my.sofa"
    // asked for at 44100 Hz it gives ": my.sofa refused, not made for 44100 Hz".
    QString text = QStringLiteral(": %1 refused").arg(asked);
    // A rate of 0 or less counts as unknown, so the clause is dropped rather than naming a
    // meaningless rate.
    if (device.sampleRate > 0)
        text += QStringLiteral(", not made for %1 Hz").arg(device.sampleRate);
    return text;
}

} // namespace

QString HrtfText(const sound::DeviceReport &device)
{
    using sound::HrtfStatus;
    // There is no default label, so a compiler that checks enum switches can point out a status
    // added later. Such a value would reach the last return, as Unknown does.
    switch (device.hrtf) {
    case HrtfStatus::Enabled:
        return HrtfOn(device, {}) + Refused(device);
    case HrtfStatus::Required:
        return HrtfOn(device, QStringLiteral("required by the OpenAL Soft configuration"))
                + Refused(device);
    case HrtfStatus::HeadphonesDetected:
        return HrtfOn(device, QStringLiteral("for the headphones found")) + Refused(device);
    case HrtfStatus::Disabled:
        // The same status has two causes, and only the request tells them apart: HRTF was asked
        // for and no set worked, or it was never asked for.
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

QString StatusText(const sound::SceneReport &report, const std::string &chosenAlgorithm,
                   const sound::OutputChoice &chosenOutput)
{
    // Before a build only the user's choices are told and nothing is read from the report's
    // device. An empty choice adds no line, so with none the text is just "Not initialised".
    if (!report.built) {
        QStringList lines { QStringLiteral("Not initialised") };
        if (!chosenOutput.device.empty())
            lines << QStringLiteral("Initialise opens ") + Utf8(chosenOutput.device);
        if (!chosenOutput.hrtf.empty())
            lines << QStringLiteral("Initialise asks for the HRTF data set ")
                            + Utf8(chosenOutput.hrtf);
        return lines.join(u'\n');
    }

    QStringList lines;
    lines << (report.playing ? QStringLiteral("Playing") : QStringLiteral("Ready"));
    // Where the server may have moved the sound unseen, the name it had may be the wrong one.
    QString output = QStringLiteral("Output: ")
            + (report.device.defaultMayMove ? QStringLiteral("the desktop's default output")
                                            : Utf8(report.device.name));
    if (report.device.sampleRate > 0)
        output += QStringLiteral(", %1 Hz").arg(report.device.sampleRate);
    lines << output << HrtfText(report.device);
    if (!report.resampler.empty())
        lines << QStringLiteral("Resampler: ") + Utf8(report.resampler);
    // The output and the data set chosen apply at once; the quality waits for setup.
    if (chosenAlgorithm != report.algorithm3D)
        lines << QStringLiteral("The new quality applies at the next Initialise.");
    // Line breaks go only between the lines, not after the last, which lets the overload below add
    // its own break before the sound file's line.
    return lines.join(u'\n');
}

QString StatusText(const sound::SceneReport &report, const std::string &chosenAlgorithm,
                   const sound::OutputChoice &chosenOutput, const SoundFileNames &file,
                   const QFontMetrics &metrics, int width)
{
    QString text = StatusText(report, chosenAlgorithm, chosenOutput);
    // Two empty names also match: a built scene playing blip.wav, with nothing else chosen, counts
    // as loaded.
    const bool loaded = report.built && file.loaded == file.chosen;
    // Back to blip.wav from another sound: the other one plays until Initialise.
    if (file.chosen.isEmpty() && (loaded || !report.built))
        return text;
    const QString lead = loaded ? QStringLiteral("Sound: ") : QStringLiteral("Initialise loads ");
    const QString chosen = file.chosen.isEmpty() ? QLatin1String(DefaultSound().file)
                                                 : QFileInfo(file.chosen).fileName();
    // Only the name is shortened, and the lead's width is taken off first so that the whole line
    // fits. With a width of 300 and a lead of 60 pixels, the name gets 240.
    const QString name
            = metrics.elidedText(chosen, Qt::ElideMiddle, width - metrics.horizontalAdvance(lead));
    return text + u'\n' + lead + name;
}

QString WaitingText()
{
    return QStringLiteral("Sound output lost: waiting for the sound server");
}

// Kinds that return inside the switch put the reason into a sentence of their own. Those that
// break use the reason itself as the sentence, so "device lost" becomes "Device lost."
QString Plainly(const base::Error &error)
{
    // The reasons are the levels' own words, written to follow what could not be done.
    const QString reason = Utf8(error.reason);
    // Cuts a path down to its last part. An empty subject stays empty, which the Refused case
    // relies on.
    const QString subject = QFileInfo(Utf8(error.subject)).fileName();
    switch (error.kind) {
    case base::ErrorKind::BadFile:
        // Both values go in through one arg() call, which replaces the markers in a single pass.
        // With chained calls, a file name containing "%2" would be taken for a marker.
        return QStringLiteral("Virelda cannot read '%1': %2.").arg(subject, reason);
    case base::ErrorKind::NoOutput:
        return QStringLiteral("Virelda cannot play: %1.").arg(reason);
    case base::ErrorKind::Refused:
        // A file of the user's that the engine cannot have: a SOFA file for its HRTF data set.
        if (!subject.isEmpty())
            return QStringLiteral("Virelda cannot use '%1' for HRTF: %2.").arg(subject, reason);
        break;
    case base::ErrorKind::OutputLost:
    case base::ErrorKind::Gone:
        break;
    case base::ErrorKind::Failed:
        // The module's loader names the file or library that is missing.
        if (error.call == "dlopen" || error.call == "dlsym")
            return QStringLiteral("Virelda cannot load its sound engine: %1.").arg(reason);
        return QStringLiteral("The sound engine failed: %1.").arg(reason);
    }
    QString text = reason;
    // Indexing the first character needs a text that is not empty.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text + u'.';
}

QString MakingHrtfText(const QString &file)
{
    return QStringLiteral("Reading %1 for HRTF\u2026").arg(QFileInfo(file).fileName());
}

QString GoneText(const std::string &device)
{
    return QStringLiteral("%1 is gone: playing on the default output").arg(Utf8(device));
}

QString RefusedText(const base::Error &error)
{
    return QStringLiteral("Not done: ") + Plainly(error);
}

QString WarningText(const life::Warning &warning)
{
    // OutputGone reads the warning's subject, while the other kinds read its error. NotDone leaves
    // the switch for the "Not done: " form at the end.
    switch (warning.kind) {
    case life::Warning::Kind::OutputGone:
        return GoneText(warning.subject);
    case life::Warning::Kind::SoundRefused:
        return Plainly(warning.error);
    case life::Warning::Kind::ChoicesIgnored:
        return QStringLiteral("The choices kept from the last run cannot be used ('%1': %2): the "
                              "defaults are used.")
                .arg(QFileInfo(Utf8(warning.error.subject)).fileName(), Utf8(warning.error.reason));
    case life::Warning::Kind::NotDone:
        break;
    }
    return RefusedText(warning.error);
}

QString FatalText(const base::Error &error)
{
    QString text = Plainly(error);
    // Only a missing output gets advice. It starts with a space because Plainly has already closed
    // its sentence with a full stop.
    if (error.kind == base::ErrorKind::NoOutput)
        text += QStringLiteral(" Start the sound server (PipeWire or PulseAudio), or check "
                               "\"drivers\" in alsoft.conf; ALSOFT_LOGLEVEL=3 shows why.");
    return text;
}

QString StoppedText(const base::Error &error)
{
    // Built on FatalText rather than Plainly, so the advice for a missing output appears in the
    // status line too.
    return QStringLiteral("Stopped by an error: ") + FatalText(error);
}

} // namespace window
