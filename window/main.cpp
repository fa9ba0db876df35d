// Start: the command line, then the application, its one window, and the event loop until the
// window closes.
#include "built_in_sounds.h"
#include "command_line.h"
#include "engine_settings.h"
#include "first_paint.h"
#include "large_blocks.h"
#include "main_window.h"
#include "sound_module.h"
#include "standard_error.h"
#include "status_line.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Exit code of a command line that cannot be carried out, as GNU programs use it.
constexpr int kUsageError = 2;

QStringList Arguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

/// What the command line asks for; nothing (with the refusal on standard error) when it cannot
/// be carried out.
std::optional<window::CommandLine> ReadCommandLine(int argc, char *argv[])
{
    const base::Result<window::CommandLine> parsed
            = window::ParseCommandLine(Arguments(argc, argv));
    if (parsed)
        return parsed.value();
    window::PrintError(QString::fromStdString(parsed.error().reason),
                       { QStringLiteral("Try 'virelda --help' for more information.") });
    return std::nullopt;
}

/// Writes the whole text to standard output; false (with a line on standard error) when the
/// output cannot take it, e.g. a full disc.
bool Print(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == std::size_t(bytes.size())
        && std::fflush(stdout) == 0)
        return true;
    window::PrintError(QStringLiteral("write error: ")
                       + QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

/// The names the engine offers, or (with a line on standard error) nothing when it cannot
/// say; what names them, e.g. "output devices".
std::optional<std::vector<std::string>> Offered(const base::Result<std::vector<std::string>> &names,
                                                const char *what)
{
    if (names)
        return names.value();
    window::PrintError(
            QStringLiteral("cannot list the %1: %2")
                    .arg(QLatin1String(what), QString::fromStdString(names.error().Describe())));
    return std::nullopt;
}

/// Prints the names the engine offers, one a line; the exit code.
int PrintNames(const base::Result<std::vector<std::string>> &names, const char *what)
{
    const auto offered = Offered(names, what);
    if (!offered)
        return 1;
    return Print(window::NameList(*offered)) ? 0 : 1;
}

/// Whether the engine offers the name; if not, the refusal with the valid names is printed.
/// The exit code to end with, or nothing to go on.
std::optional<int> CheckName(const QString &name,
                             const base::Result<std::vector<std::string>> &names, const char *what,
                             const char *one)
{
    const auto offered = Offered(names, what);
    if (!offered)
        return 1;
    if (std::find(offered->begin(), offered->end(), name.toStdString()) != offered->end())
        return std::nullopt;
    const QStringList refusal = window::UnknownName(QLatin1String(one), name, *offered);
    // The names offered go one a line, as --list-devices and --list-hrtf print them.
    window::PrintError(refusal.constFirst(), refusal.mid(1));
    return kUsageError;
}

// Qt ends the process with abort() when it cannot reach a display. While the application
// starts, the platform plugin's messages are held back, and a fatal one becomes one line with the
// plugin's reason and exit code 1. Qt's other messages (a warning about the C locale, say) are
// not the reason: they pass on at once, as Qt's own.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Qt returns its own default handler when none was installed before: never null once set.
QtMessageHandler gQtHandler = nullptr;
QList<HeldMessage> gHeldMessages;

bool FromPlatformPlugin(const QMessageLogContext &context)
{
    return context.category && qstrncmp(context.category, "qt.qpa", 6) == 0;
}

void PassOn(const HeldMessage &message)
{
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    gQtHandler(message.type, context, message.text);
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        HeldMessage held { type, QByteArray(context.category), message };
        if (FromPlatformPlugin(context))
            gHeldMessages.append(std::move(held));
        else
            PassOn(held);
        return;
    }
    // The plugin's first complaint names the cause ("could not connect to display"); Qt's fatal
    // one only says that no platform plugin could start.
    QString reason = gHeldMessages.isEmpty() ? message : gHeldMessages.first().text;
    reason = reason.section(u'\n', 0, 0).trimmed();
    window::PrintError(QStringLiteral("cannot open a window: ") + reason);
    std::_Exit(1);
}

void StopHoldingMessages()
{
    qInstallMessageHandler(gQtHandler);
    for (const HeldMessage &message : std::as_const(gHeldMessages))
        PassOn(message);
    gHeldMessages.clear();
}

/// What the engine offers of one kind, loading it first; why not, when it cannot say.
template<typename Question> base::Result<std::vector<std::string>> Ask(Question question)
{
    const base::Result<sound::Engine *> engine = sound::LoadEngine();
    if (!engine)
        return engine.error();
    return question(*engine.value());
}

base::Result<std::vector<std::string>> OutputDevices()
{
    return Ask([](sound::Engine &engine) { return engine.ListOutputDevices(); });
}

base::Result<std::vector<std::string>> HrtfDataSets()
{
    return Ask([](sound::Engine &engine) { return engine.ListHrtfDataSets(); });
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any other thread, so that every scene built again gives its memory back.
    if (const base::Status fixed = base::ReturnLargeBlocksWhenFreed(); !fixed)
        window::PrintError(QStringLiteral("cannot set how memory is given back: ")
                                   + QString::fromStdString(fixed.error().Describe()),
                           { QStringLiteral("Each Initialise may keep a few megabytes more.") });
    // Before the first OpenAL call, while one thread runs: it sets the environment.
    if (const base::Status layered = sound::LayerEngineSettings(); !layered)
        window::PrintError(QStringLiteral("cannot add the program's settings to ALSOFT_CONF: ")
                                   + QString::fromStdString(layered.error().Describe()),
                           { QStringLiteral("It is left as it is; the sound may not follow the "
                                            "desktop's output changes.") });
    // Read before Qt starts its display connection: --help works without a display.
    const std::optional<window::CommandLine> read = ReadCommandLine(argc, argv);
    if (!read)
        return kUsageError;
    const window::CommandLine &line = *read;
    switch (line.action) {
    case window::CommandLine::Action::Help:
        return Print(window::HelpText()) ? 0 : 1;
    case window::CommandLine::Action::Version:
        return Print(window::VersionText()) ? 0 : 1;
    case window::CommandLine::Action::ListDevices:
        return PrintNames(OutputDevices(), "output devices");
    case window::CommandLine::Action::ListHrtf:
        return PrintNames(HrtfDataSets(), "HRTF data sets");
    case window::CommandLine::Action::Run:
        break;
    }
    if (!line.file.isEmpty()) {
        if (const base::Status readable = window::CheckReadable(line.file); !readable) {
            window::PrintError(
                    QStringLiteral("cannot open '%1': %2")
                            .arg(line.file, QString::fromStdString(readable.error().reason)));
            return kUsageError;
        }
        // A file that is there but no sound libsndfile reads is refused as well, in its words.
        const base::Result<sound::Engine *> engine = sound::LoadEngine();
        if (!engine) {
            window::PrintError(window::FatalText(engine.error()),
                               { QStringLiteral("  (")
                                 + QString::fromStdString(engine.error().Describe()) + u')' });
            return 1;
        }
        const base::Status playable
                = engine.value()->ExamineSoundFile(QFile::encodeName(line.file).toStdString());
        if (!playable) {
            window::PrintError(
                    QStringLiteral("cannot read '%1': %2")
                            .arg(line.file, QString::fromStdString(playable.error().reason)));
            return kUsageError;
        }
    }
    // Checked even beside a FILE, which outranks it: a mistyped name is told, not ignored.
    if (!line.sound.isEmpty() && !window::FindBuiltInSound(line.sound)) {
        const QStringList refusal = window::UnknownSound(line.sound);
        window::PrintError(refusal.constFirst(), refusal.mid(1));
        return kUsageError;
    }
    // Names the engine does not know are refused now, not at Initialise.
    if (!line.device.isEmpty()) {
        if (auto code = CheckName(line.device, OutputDevices(), "output devices", "output device"))
            return *code;
    }
    // A SOFA file of the user's, told from a set's name by its form, is made into a set once the
    // window is up; one that is not there is refused now, as a FILE is.
    QString hrtf = line.hrtfGiven ? line.hrtf : QString();
    if (sound::NamesHrtfFile(line.hrtf.toStdString())) {
        if (const base::Status readable = window::CheckReadable(line.hrtf); !readable) {
            window::PrintError(
                    QStringLiteral("cannot open '%1': %2")
                            .arg(line.hrtf, QString::fromStdString(readable.error().reason)));
            return kUsageError;
        }
        hrtf = QFileInfo(line.hrtf).absoluteFilePath();
    } else if (!line.hrtf.isEmpty()) {
        if (auto code = CheckName(line.hrtf, HrtfDataSets(), "HRTF data sets", "HRTF data set"))
            return *code;
    }

    // Qt sees only the program's name: every argument was the program's own.
    int qtArgc = 1;
    gQtHandler = qInstallMessageHandler(HoldStartMessage);
    QApplication app(qtArgc, argv);
    StopHoldingMessages();
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.virelda.Virelda"));
    // What was chosen in the window last time, as if given here; what is given here outranks it.
    window::WindowServices services;
    services.kept = std::make_shared<window::KeptChoices>();
    const window::Choices &kept = services.kept->Kept();
    // The window draws its view as it is built, before it is first shown.
    window::frmMain frmMain(services);
    if (frmMain.Failed())
        return 1;
    const QString folder = window::ProgramFolder();
    QString file = window::SoundFileFor(line, folder);
    if (line.file.isEmpty() && line.sound.isEmpty() && !kept.sound.isEmpty()) {
        const window::BuiltInSound *builtIn = window::FindBuiltInSound(kept.sound);
        file = builtIn ? window::BuiltInSoundFile(*builtIn, folder) : kept.sound;
    }
    // A kept file that has gone is refused in the status line, and blip.wav plays.
    if (!file.isEmpty())
        frmMain.SetSoundFile(file);
    if (!line.hrtfGiven)
        hrtf = kept.hrtf;
    const bool hrtfFile = sound::NamesHrtfFile(hrtf.toStdString());
    frmMain.SetOutputChoice({ (line.deviceGiven ? line.device : kept.device).toStdString(),
                              hrtfFile ? std::string() : hrtf.toStdString() });
    // A kept file that has gone is refused in the status line, and the engine's own set used.
    if (hrtfFile)
        frmMain.SetHrtfFile(hrtf);
    window::ReportFirstPaintIfAsked(&frmMain);
    frmMain.show();
    const int code = app.exec();
    // Closing the last window after a fatal error ends the loop with 0: the error decides.
    return frmMain.Failed() ? 1 : code;
}
