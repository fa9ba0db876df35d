// The program's command line, read with Qt's parser and answered in the GNU manner.
#include "command_line.h"
#include "built_in_sounds.h"
#include "regular_file.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#ifndef VIRELDA_VERSION
#error "VIRELDA_VERSION must be defined by the build"
#endif

namespace window {

namespace {

// Turns the argument list into a CommandLine or a one-line refusal, and builds the texts that
// answer the options. ParseCommandLine only decides: it prints nothing and does not look up the
// device, HRTF or sound names it accepts. UnknownName and UnknownSound word the answer for a name
// that is not offered. SoundFileFor turns the accepted choice into a path, and CheckReadable tests
// a path by opening it. No state is kept between calls.
base::Error Refusal(const QString &line)
{
    return { "ParseCommandLine", line.toStdString() };
}

} // namespace

// The order of the checks is the precedence: a parse error comes before everything, then help,
// version, the listings, and last the choices for a normal run. So "--version a.wav b.wav" answers
// with the version and never counts the files.
base::Result<CommandLine> ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") }, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    const QCommandLineOption device(QStringLiteral("device"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption hrtf(QStringLiteral("hrtf"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption sound(QStringLiteral("sound"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption listDevices(QStringLiteral("list-devices"), QString());
    const QCommandLineOption listHrtf(QStringLiteral("list-hrtf"), QString());
    // The options carry no descriptions because HelpText is written by hand; an option added here
    // needs its line there too.
    parser.addOptions({ help, version, device, hrtf, sound, listDevices, listHrtf });

    // parse() reports failure to the caller, where process() would print and exit by itself. It
    // takes the first argument to be the program's name and skips it.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString &name = unknown.constFirst();
            // Qt gives the names without their dashes, so they are put back by length: "x" is told
            // as '-x', "colour" as '--colour'. Only the first unknown option is named.
            const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            return Refusal(QStringLiteral("unknown option '%1%2'").arg(dashes, name));
        }
        // Qt's own words, e.g. "Unexpected value after '--help'.", as one plain line.
        QString text = parser.errorText();
        if (text.endsWith(u'.'))
            text.chop(1);
        // Indexing an empty string is not allowed, hence the test.
        if (!text.isEmpty())
            text[0] = text[0].toLower();
        return Refusal(text);
    }
    CommandLine line;
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    if (parser.isSet(listDevices) && parser.isSet(listHrtf))
        return Refusal(QStringLiteral("--list-devices and --list-hrtf cannot be given together"));
    // A listing returns before the remaining options are read, so a --device or a FILE given
    // beside it has no effect.
    if (parser.isSet(listDevices) || parser.isSet(listHrtf)) {
        line.action = parser.isSet(listDevices) ? CommandLine::Action::ListDevices
                                                : CommandLine::Action::ListHrtf;
        return line;
    }
    // Given twice, the last one counts, as with most GNU programs.
    line.deviceGiven = parser.isSet(device);
    // The flag tells "--device=", given with an empty name, from no --device at all; the name
    // alone could not. It also guards constLast(), which needs a non-empty list.
    if (line.deviceGiven)
        line.device = parser.values(device).constLast();
    line.hrtfGiven = parser.isSet(hrtf);
    if (line.hrtfGiven)
        line.hrtf = parser.values(hrtf).constLast();
    if (parser.isSet(sound))
        line.sound = parser.values(sound).constLast();
    const QStringList files = parser.positionalArguments();
    // The message names the second file, however many follow: "a.wav b.wav c.wav" complains of
    // b.wav.
    if (files.size() > 1) {
        return Refusal(QStringLiteral("only one FILE can be given, '%1' is one too many")
                               .arg(files.at(1)));
    }
    if (!files.isEmpty())
        line.file = files.constFirst();
    return line;
}

QString HelpText()
{
    return QStringLiteral(
            "Usage: virelda [OPTION]... [FILE]\n"
            "Open a window that moves a looping sound around a listener.\n"
            "\n"
            "Initialise loads FILE, a mono sound file (WAV, FLAC, Ogg or another format\n"
            "that libsndfile reads); without FILE it loads blip.wav beside the program.\n"
            "\n"
            "      --device=NAME   play on the output device NAME instead of the default one\n"
            "      --hrtf=NAME     render Medium and High quality with the HRTF data set NAME,\n"
            "                        or with one made from a SOFA file (a path, or a name\n"
            "                        ending in .sofa), kept in $XDG_CACHE_HOME/virelda/hrtf\n"
            "      --sound=NAME    load the built-in sound NAME: blip (blip.wav, the default)\n"
            "                        or noise (noise.wav, bursts of pink noise); FILE outranks it\n"
            "      --list-devices  print the names of the output devices and exit\n"
            "      --list-hrtf     print the names of the HRTF data sets and exit\n"
            "  -h, --help          display this help and exit\n"
            "      --version       output version information and exit\n"
            "\n"
            "The names are those the sound engine (OpenAL Soft) lists, one a line; an empty\n"
            "NAME leaves the choice to it.\n"
            "\n"
            "The output device, the HRTF data set and the sound chosen in the window are\n"
            "kept for the next run in $XDG_CONFIG_HOME/virelda/virelda.conf\n"
            "(~/.config/virelda/virelda.conf); the options and FILE outrank them for the run\n"
            "they are given in. \"Forget My Choices\" in the status line's menu clears them.\n");
}

// Every name ends its own line, the last included, and an empty list gives an empty text.
QString NameList(const std::vector<std::string> &names)
{
    QString text;
    for (const std::string &name : names)
        text += QString::fromStdString(name) + u'\n';
    return text;
}

QStringList UnknownName(const QString &what, const QString &name,
                        const std::vector<std::string> &offered)
{
    // Both places are filled in one pass, so a "%1" or "%2" typed within the name stays as it is.
    const QString text = QStringLiteral("unknown %1 '%2'; ").arg(what, name);
    if (offered.empty())
        return { text + QStringLiteral("the sound engine offers none") };
    QStringList lines { text + QStringLiteral("the sound engine offers:") };
    for (const std::string &valid : offered)
        lines << QStringLiteral("  ") + QString::fromStdString(valid);
    return lines;
}

QStringList UnknownSound(const QString &name)
{
    QStringList lines { QStringLiteral("unknown sound '%1'; the built-in sounds are:").arg(name) };
    for (const BuiltInSound &known : BuiltInSounds())
        lines << QStringLiteral("  ") + QLatin1String(known.name);
    return lines;
}

// FILE outranks --sound. A relative path is resolved against the current folder at the time of
// this call.
QString SoundFileFor(const CommandLine &line, const QString &programFolder)
{
    if (!line.file.isEmpty())
        return QFileInfo(line.file).absoluteFilePath();
    const BuiltInSound *sound = FindBuiltInSound(line.sound);
    // An unknown name gives the same empty path as blip, so a caller that wants to refuse it must
    // look it up first.
    return sound ? BuiltInSoundFile(*sound, programFolder) : QString();
}

QString VersionText()
{
    // The literals are joined at compile time, so VIRELDA_VERSION must be defined as a quoted
    // string.
    return QStringLiteral("virelda " VIRELDA_VERSION "\n");
}

base::Status CheckReadable(const QString &path)
{
    // Without blocking, so that a pipe given as the file cannot hold the start.
    const base::RegularFile file = base::RegularFile::Open(QFile::encodeName(path).constData());
    // Any problem other than None is passed on with the file's own explanation.
    if (file.Problem() == base::FileProblem::None)
        return base::Status::Ok();
    return file.Why();
}

} // namespace window
