// The real program's command line, run with no display: what it prints, and its exit code.
#include "own_hrtf_set.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QString kHint = QStringLiteral("Try 'virelda --help' for more information.\n");

// A value for "the program keeps running with its window": it had to be stopped.
constexpr int kRunning = -1;

// The HRTF data set of the user's own, in the private data folder: the engine lists it first.
const QString &kOwnSet = soundtest::kOwnHrtfSet;

// An expected text that begins with "^" need only begin the actual text; the rest varies with
// the engine's release.
bool Matches(const QString &actual, const QString &expected)
{
    if (expected.startsWith(u'^'))
        return actual.startsWith(expected.mid(1));
    return actual == expected;
}

// Qt 6.8, started under a locale that is not UTF-8 (none set, as on a minimal system), first
// warns that it switched to a UTF-8 one: that is Qt's, and comes before anything of ours. What
// is left is the program's own; nothing else is taken off.
QString WithoutQtLocaleWarning(const QString &stdErr)
{
    // moc reads this file too, and misreads raw strings: plain literals.
    static const QRegularExpression warning(QStringLiteral(
            "^Detected locale \"[^\"\\n]*\" with character encoding \"[^\"\\n]*\", which is not "
            "UTF-8\\.\\nQt depends on a UTF-8 locale, (and has switched to \"[^\"\\n]*\" "
            "instead|but has failed to switch to one)\\.\\nIf this causes problems, "
            "reconfigure your locale\\. See the locale\\(1\\) manual\\nfor more "
            "information\\.\\n"));
    const QRegularExpressionMatch found = warning.match(stdErr);
    return found.hasMatch() ? stdErr.mid(found.capturedLength()) : stdErr;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // The sound file as a FILE of the user's, away from the program.
        QVERIFY(QFile::copy(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/blip.wav",
                            folder_.filePath(QStringLiteral("mine.wav"))));
        QVERIFY(!soundtest::InstallOwnHrtfSet(folder_.filePath("data")).isEmpty());
        QFile text(folder_.filePath(QStringLiteral("text.wav")));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no sound in here\n") > 0);
    }

    void run_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("virelda " VIRELDA_VERSION "\n");
        QTest::newRow("none") << QStringList() << kRunning << QString() << QString();
        QTest::newRow("FILE") << QStringList { "mine.wav" } << kRunning << QString() << QString();
        QTest::newRow("none, and no display to open the window on")
                << QStringList() << 1 << QString()
                << "virelda: cannot open a window: could not connect to display\n";
        QTest::newRow("missing FILE")
                << QStringList { "x.wav" } << 2 << QString()
                << "virelda: cannot open 'x.wav': No such file or directory\n";
        QTest::newRow("FILE is a folder") << QStringList { "." } << 2 << QString()
                                          << "virelda: cannot open '.': Is a directory\n";
        // A file that is there but no sound: libsndfile's own words, before any window.
        QTest::newRow("FILE is no sound")
                << QStringList { "text.wav" } << 2 << QString()
                << "virelda: cannot read 'text.wav': it is not a sound file it knows (Format not "
                   "recognised)\n";
        QTest::newRow("--help") << QStringList { "--help" } << 0 << "Usage: " << QString();
        QTest::newRow("-h, before a missing FILE")
                << QStringList { "x.wav", "-h" } << 0 << "Usage: " << QString();
        QTest::newRow("--version") << QStringList { "--version" } << 0 << version << QString();
        QTest::newRow("unknown option") << QStringList { "--loud", "mine.wav" } << 2 << QString()
                                        << "virelda: unknown option '--loud'\n" + kHint;
        QTest::newRow("unknown short option") << QStringList { "-hq" } << 2 << QString()
                                              << "virelda: unknown option '-q'\n" + kHint;
        QTest::newRow("two files")
                << QStringList { "mine.wav", "b.wav" } << 2 << QString()
                << "virelda: only one FILE can be given, 'b.wav' is one too many\n" + kHint;
        QTest::newRow("an option after -- is a FILE")
                << QStringList { "--", "--help" } << 2 << QString()
                << "virelda: cannot open '--help': No such file or directory\n";

        // Choosing the output and the HRTF data set by name (the null backend has one output).
        QTest::newRow("--list-devices") << QStringList { "--list-devices" } << 0 << "No Output\n"
                                        << QString();
        QTest::newRow("--list-devices, with FILE")
                << QStringList { "mine.wav", "--list-devices" } << 0 << "No Output\n"
                << QString();
        QTest::newRow("--list-hrtf: the user's own set first")
                << QStringList { "--list-hrtf" } << 0 << "^" + kOwnSet + "\n"
                << QString();
        QTest::newRow("both lists")
                << QStringList { "--list-devices", "--list-hrtf" } << 2 << QString()
                << "virelda: --list-devices and --list-hrtf cannot be given "
                   "together\n"
                        + kHint;
        QTest::newRow("unknown device")
                << QStringList { "--device=Speakers" } << 2 << QString()
                << "virelda: unknown output device 'Speakers'; the sound engine offers:\n"
                   "  No Output\n";
        QTest::newRow("unknown set, with FILE")
                << QStringList { "--hrtf", "Nobody", "mine.wav" } << 2 << QString()
                << "^virelda: unknown HRTF data set 'Nobody'; the sound engine offers:\n  "
                        + kOwnSet + "\n  ";
        QTest::newRow("known device, unknown set")
                << QStringList { "--device=No Output", "--hrtf=Nobody" } << 2 << QString()
                << "^virelda: unknown HRTF data set 'Nobody'";
        QTest::newRow("device and set, with FILE")
                << QStringList { "--device=No Output", "--hrtf=" + kOwnSet, "mine.wav" } << kRunning
                << QString() << QString();
        QTest::newRow("device and set, and no display")
                << QStringList { "--device=No Output", "--hrtf=" + kOwnSet } << 1 << QString()
                << "virelda: cannot open a window: could not connect to display\n";
        // The built-in sounds by name; a FILE outranks them, but a wrong name is still told.
        QTest::newRow("--sound=noise")
                << QStringList { "--sound=noise" } << kRunning << QString() << QString();
        QTest::newRow("--sound=blip, with FILE") << QStringList { "--sound", "blip", "mine.wav" }
                                                 << kRunning << QString() << QString();
        QTest::newRow("unknown sound")
                << QStringList { "--sound=bell" } << 2 << QString()
                << "virelda: unknown sound 'bell'; the built-in sounds are:\n  blip\n  noise\n";
        QTest::newRow("unknown sound, with FILE")
                << QStringList { "mine.wav", "--sound=Noise" } << 2 << QString()
                << "virelda: unknown sound 'Noise'; the built-in sounds are:\n  blip\n  noise\n";
        QTest::newRow("an empty name is the default")
                << QStringList { "--device=", "--hrtf=" } << kRunning << QString() << QString();
    }
    void run()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);

        QProcess program;
        program.setWorkingDirectory(folder_.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With no display a window cannot start; only a program that keeps running gets one.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           code == kRunning ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.filePath("data"));
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/virelda", arguments);
        QVERIFY(program.waitForStarted());

        // Read once: what the program printed in its first second counts as much as the rest.
        QByteArray stdErrBytes;
        if (code == kRunning) {
            // Still there with its window after a second: nothing refused the command line.
            const bool ended = program.waitForFinished(1000);
            stdErrBytes = program.readAllStandardError();
            QVERIFY2(!ended, stdErrBytes.constData());
            program.kill();
            QVERIFY(program.waitForFinished());
        } else {
            QVERIFY(program.waitForFinished());
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), code);
        }
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        if (out == QLatin1String("Usage: ")) {
            QVERIFY2(stdOut.startsWith("Usage: virelda [OPTION]... [FILE]\n"), qPrintable(stdOut));
            QVERIFY(stdOut.contains("--version") && stdOut.endsWith(u'\n'));
        } else {
            QVERIFY2(Matches(stdOut, out), qPrintable(stdOut));
        }
        stdErrBytes += program.readAllStandardError();
        const QString stdErr = QString::fromLocal8Bit(stdErrBytes);
        QVERIFY2(Matches(WithoutQtLocaleWarning(stdErr), err), qPrintable(stdErr));
    }

    // Qt's own start-up warnings come before the one line that says why no window opened; none
    // of them is that reason.
    void noDisplayAfterQtWarnings_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("qtWarning");
        // Qt 6.8 warns of the C locale (Qt 6.4 says nothing there).
        QTest::newRow("C locale") << "LC_ALL=C" << QString();
        // Both Qt releases warn of this one before they try the display.
        QTest::newRow("an unknown rounding policy")
                << "QT_SCALE_FACTOR_ROUNDING_POLICY=bogus" << "bogus";
    }
    void noDisplayAfterQtWarnings()
    {
        QFETCH(QString, setting);
        QFETCH(QString, qtWarning);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/virelda");
        QVERIFY(program.waitForFinished());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        const QString reason = QStringLiteral("virelda: cannot open a window: could not connect "
                                              "to display\n");
        QVERIFY2(err.endsWith(reason), qPrintable(err));
        const QString qtOwn = err.chopped(reason.size());
        QVERIFY2(!qtOwn.contains(QStringLiteral("virelda")), qPrintable(err));
        QVERIFY2(qtOwn.contains(qtWarning), qPrintable(err));
    }

    // The sound engine is loaded only when the command asks for sound; without its module the
    // program still helps, and a command that needs sound says which file is missing.
    void soundLoadedOnDemand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withModule");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");

        QTest::newRow("--help") << QStringList { "--help" } << true << false << 0 << QString();
        QTest::newRow("--version")
                << QStringList { "--version" } << true << false << 0 << QString();
        QTest::newRow("the window, shown")
                << QStringList() << true << false << kRunning << QString();
        QTest::newRow("--list-devices")
                << QStringList { "--list-devices" } << true << true << 0 << QString();
        QTest::newRow("--hrtf, checked before the window")
                << QStringList { "--hrtf", kOwnSet } << true << true << kRunning << QString();
        QTest::newRow("--help, without the module")
                << QStringList { "--help" } << false << false << 0 << QString();
        QTest::newRow("--list-hrtf, without the module")
                << QStringList { "--list-hrtf" } << false << false << 1
                << "virelda: cannot list the HRTF data sets: dlopen failed: %1: cannot open "
                   "shared object file: No such file or directory\n";
    }
    void soundLoadedOnDemand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withModule);
        QFETCH(bool, loaded);
        QFETCH(int, code);
        QFETCH(QString, err);

        // A copy of the program with its files, and with or without its sound module.
        QTemporaryDir copy;
        QVERIFY(copy.isValid());
        const QString bin = qEnvironmentVariable("VIRELDA_BIN_DIR");
        const QString module = QStringLiteral("sound/libvirelda_sound.so");
        QVERIFY(QDir(copy.path()).mkdir(QStringLiteral("sound")));
        for (const QString &name : { QStringLiteral("virelda"), QStringLiteral("blip.wav") })
            QVERIFY(QFile::copy(bin + "/" + name, copy.filePath(name)));
        if (withModule)
            QVERIFY(QFile::copy(bin + "/" + module, copy.filePath(module)));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.filePath("data"));
        // The dynamic loader tells every library it maps into a file of its own.
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), copy.filePath("ld"));
        program.setProcessEnvironment(environment);
        program.start(copy.filePath("virelda"), arguments);
        QVERIFY(program.waitForStarted());
        const qint64 pid = program.processId();
        if (code == kRunning) {
            QVERIFY2(!program.waitForFinished(1000), program.readAllStandardError().constData());
            program.kill();
            QVERIFY(program.waitForFinished());
        } else {
            QVERIFY(program.waitForFinished());
            QCOMPARE(program.exitCode(), code);
            const QString stdErr = WithoutQtLocaleWarning(
                    QString::fromLocal8Bit(program.readAllStandardError()));
            QCOMPARE(stdErr, err.contains(u'%') ? err.arg(copy.filePath(module)) : err);
        }

        QFile debug(copy.filePath("ld.%1").arg(pid));
        QVERIFY2(debug.open(QIODevice::ReadOnly), qPrintable(debug.fileName()));
        const QByteArray mapped = debug.readAll();
        for (const char *library : { "file=libopenal.so", "file=libsndfile.so" })
            QVERIFY2(mapped.contains(library) == loaded, library);
    }

    // The documentation's --hrtf examples name sets of each release, which differ: one of them
    // must be a set this engine offers, so that a reader can paste it here.
    void documentedSets_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("manual page") << QStringLiteral(VIRELDA_MAN_PAGE);
        QTest::newRow("README") << QStringLiteral(VIRELDA_SOURCE_DIR "/README.md");
    }
    void documentedSets()
    {
        QFETCH(QString, document);
        QFile file(document);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(document));
        // roff writes a hyphen as "\-".
        const QString text = QString::fromUtf8(file.readAll())
                                     .replace(QStringLiteral("\\-"), QStringLiteral("-"));
        static const QRegularExpression example(
                QStringLiteral("--hrtf=(?:\"([^\"\\n]+)\"|([^\\s\"]+))"));
        QStringList named;
        for (const QRegularExpressionMatch &found : example.globalMatch(text))
            named << (found.hasCaptured(1) ? found.captured(1) : found.captured(2));
        QVERIFY2(!named.isEmpty(), qPrintable(document));

        // The system's sets only, as on a stock installation.
        QTemporaryDir noOwnSets;
        QVERIFY(noOwnSets.isValid());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), noOwnSets.path());
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("VIRELDA_BIN_DIR") + "/virelda", { "--list-hrtf" });
        QVERIFY(program.waitForFinished());
        QCOMPARE(program.exitCode(), 0);
        const QStringList offered = QString::fromLocal8Bit(program.readAllStandardOutput())
                                            .split(u'\n', Qt::SkipEmptyParts);
        const bool oneOffered = std::any_of(named.begin(), named.end(), [&](const QString &name) {
            return offered.contains(name);
        });
        QVERIFY2(oneOffered,
                 qPrintable(document + " names " + named.join(", ") + "; the engine offers "
                            + offered.join(", ")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
