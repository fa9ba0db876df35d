// A real sound server that goes away during playback: every later audio call fails with the
// reason, and the window waits for the server, plays on once it is back, and closes quietly.
#include "sound_test_support.h"
#include "status_line.h"
#include "window_fixture.h"

#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

using namespace sound;
using window::frmMain;

namespace {

// The tail of each message that everyLayerCallFails expects, compared in full, so a change to the
// wording in the sound layer has to be made here too.
const std::string kLost
        = "the sound output was lost: the sound server stopped or the device was removed";

/// A private PulseAudio server with one null sink, in a folder of its own. This process
/// talks to it alone: the environment points every PulseAudio client here at it.
class PulseServer
{
public:
    // Only keeps the folder; no process runs until Start().
    explicit PulseServer(const QString &folder) : folder_(folder) { }
    // Kill() returns at once when nothing runs, so a server already ended, or never started, can
    // be destroyed as well.
    ~PulseServer() { Kill(); }
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    /// Sets this process's environment up for the server; call before any audio call.
    static void PointClientsAt(const QString &folder)
    {
        QDir(folder).mkpath(QStringLiteral("home"));
        QDir(folder).mkpath(QStringLiteral("runtime"));
        // An XDG runtime folder has to belong to its user alone, and the server puts its socket
        // beneath this one.
        QFile::setPermissions(folder + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile config(folder + "/client.conf");
        // Without this line a client that finds no server may start one itself, and the output
        // would come back while a test still counts on its loss. Failing here ends the run, before
        // any client could be left with other settings.
        if (!config.open(QIODevice::WriteOnly) || config.write("autospawn = no\n") < 0)
            qFatal("cannot write %s", qPrintable(config.fileName()));
        // The server inherits these variables too, as QProcess passes on the environment of this
        // process. HOME and XDG_CONFIG_HOME keep the user's own PulseAudio settings out of both
        // ends.
        qputenv("HOME", QFile::encodeName(folder + "/home"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + "/home/.config"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder + "/runtime"));
        // The socket that the server opens under XDG_RUNTIME_DIR. The address is the same for
        // every server started in this folder, so clients find a restarted one with no further
        // change.
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(folder + "/runtime/pulse/native"));
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config.fileName()));
    }

    /// Starts the server and waits until it answers; the reason when it does not.
    QString Start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
        if (program.isEmpty() || pactl.isEmpty())
            return QStringLiteral("pulseaudio and pactl are needed (scripts/setup.sh installs "
                                  "pulseaudio and pulseaudio-utils)");
        // The server logs to its error channel; merged, that log is part of what readAll() returns
        // for the failure message below.
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // Kept in the foreground, the server is the child process itself, so state() and kill()
        // act on it. With -n no default script is loaded, which leaves the socket and the null
        // sink as its modules, and the idle time of -1 keeps it alive while no client is
        // connected.
        server_.start(program,
                      { "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                        "--disallow-exit", "-n", "--load=module-native-protocol-unix",
                        "--load=module-null-sink sink_name=test rate=48000 channels=2" });
        // This shows only that the process was launched. Its socket may not be open yet, which is
        // why the loop below asks with pactl.
        if (!server_.waitForStarted())
            return QStringLiteral("pulseaudio did not start: ") + server_.errorString();
        // Up to 100 tries with 50 ms between them: about 5 seconds of pauses, plus the time pactl
        // itself takes.
        for (int attempt = 0; attempt < 100; ++attempt) {
            QProcess info;
            info.start(pactl, { QStringLiteral("info") });
            // An exit code means something only after a normal exit, so a pactl that crashed does
            // not count as an answer.
            if (info.waitForFinished() && info.exitStatus() == QProcess::NormalExit
                && info.exitCode() == 0)
                return {};
            // A server that has ended will not answer any more, so its output is reported without
            // using up the remaining tries.
            if (server_.state() == QProcess::NotRunning)
                break;
            // Runs the event loop while it waits, so a window that is open during a restart goes
            // on with its timers.
            QTest::qWait(50);
        }
        return QStringLiteral("pulseaudio does not answer: ")
                + QString::fromLocal8Bit(server_.readAll());
    }

    /// Ends the server at once, as a crash would.
    void Kill()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        // The process gets no chance to say goodbye to its clients. Waiting for its end makes sure
        // that it is gone before a test goes on or a new server takes its place.
        server_.kill();
        server_.waitForFinished();
    }

private:
    QString folder_;
    QProcess server_;
};

using Call = std::function<base::Status(SoundScene &)>;
using Action = std::function<void(frmMain &)>;
using Check = std::function<bool(const SoundScene &)>;

// Drops the value and keeps the status, so that getters with different result types all fit the
// one Call signature.
template<typename T> base::Status Of(const base::Result<T> &result)
{
    return result.status();
}

} // namespace

// QTest keeps the columns of a data table as meta types, so these function types must be declared
// before addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Check)

class TestLostOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared after dir_ and so destroyed before it: the server ends before its folder is
    // removed.
    std::unique_ptr<PulseServer> server_;

    void startServer()
    {
        // Replacing the pointer destroys an earlier server, and the new one uses the same folder
        // and hence the same socket address.
        server_ = std::make_unique<PulseServer>(dir_.path());
        const QString failure = server_->Start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    /// Builds a scene on the server, starts it and then ends the server.
    void loseTheOutputOf(const SoundScene &scene)
    {
        // The scene must come here already built. Seeing no loss beforehand shows that the one
        // found below comes from ending the server.
        QVERIFY(scene.SoundDevice() && !scene.SoundDevice()->LookForLoss());
        server_->Kill();
        // The loss is noticed some time after the server ends, so this polls for up to 10 seconds.
        // Callers can then rely on the device knowing that its output is gone.
        QTRY_VERIFY_WITH_TIMEOUT(scene.SoundDevice()->LookForLoss(), 10000);
    }

private slots:
    void initTestCase()
    {
        // scripts/setup.sh goes without the server where it would remove PipeWire's packages.
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            QSKIP("no PulseAudio server here (pulseaudio is not installed)");
        QVERIFY(dir_.isValid());
        // Held to this one backend, OpenAL Soft cannot fall back to another output when the server
        // goes away.
        QCOMPARE(qgetenv("ALSOFT_DRIVERS"), QByteArray("pulse"));
        // A skip or failure above leaves this function early, so the environment changes only when
        // the tests are going to run.
        PulseServer::PointClientsAt(dir_.path());
    }

    // Runs after each test function and each data row, also after one that failed halfway, so the
    // next starts with no server.
    void cleanup() { server_.reset(); }

    // Sets up a playing scene on the real server, ends the server, then makes every call in a
    // table and compares the whole message. Buffers and interfaces made before the loss are used
    // too, so they must report it just as the device does.
    void everyLayerCallFails()
    {
        startServer();
        const SceneSettings settings
                = soundtest::StartSettings(qEnvironmentVariable("VIRELDA_BIN_DIR").toStdString());
        SoundScene scene;
        base::Status status
                = InitialiseDirectSound(scene, settings, [] { return DirectX8::Create(); });
        QVERIFY2(status.ok(), status.ok() ? "" : status.error().Describe().c_str());
        QVERIFY(scene.BeginPlay().ok());
        // The name of the null sink: the sound goes to the private server and not to an output of
        // the desktop.
        QCOMPARE(scene.Report().value().device.name, std::string("Null Output"));
        DSBUFFERDESC desc;
        desc.flags = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
        DSBUFFERDESC primary;
        primary.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        // The one way to a listener, kept from before the loss.
        auto primaryBuffer = scene.SoundDevice()->CreatePrimarySoundBuffer(primary);
        QVERIFY(primaryBuffer.ok());
        loseTheOutputOf(scene);

        const std::string path = settings.soundFile;
        // The name in each pair is also the call that the error must state, so it has to match the
        // layer's own spelling. The lambdas hold references to the locals above and run only in
        // the loop below.
        const std::pair<const char *, Call> calls[] = {
            { "SetCooperativeLevel",
              [](SoundScene &s) {
                  return s.SoundDevice()->SetCooperativeLevel(1, DSSCL_PRIORITY);
              } },
            { "CreateSoundBufferFromFile",
              [&](SoundScene &s) {
                  // Setup has already loaded this same file, so the file itself is no reason to
                  // fail.
                  return Of(s.SoundDevice()->CreateSoundBufferFromFile(path, desc));
              } },
            { "CreatePrimarySoundBuffer",
              [&](SoundScene &s) {
                  return Of(s.SoundDevice()->CreatePrimarySoundBuffer(primary));
              } },
            { "GetDeviceReport",
              [](SoundScene &s) { return Of(s.SoundDevice()->GetDeviceReport()); } },
            { "GetDirectSound3DListener",
              [&](SoundScene &) { return Of(primaryBuffer.value()->GetDirectSound3DListener()); } },
            { "GetDirectSound3DBuffer",
              [](SoundScene &s) { return Of(s.SourceBuffer()->GetDirectSound3DBuffer()); } },
            { "Play", [](SoundScene &s) { return s.SourceBuffer()->Play(DSBPLAY_LOOPING); } },
            { "Stop", [](SoundScene &s) { return s.SourceBuffer()->Stop(); } },
            { "SetCurrentPosition",
              [](SoundScene &s) { return s.SourceBuffer()->SetCurrentPosition(0); } },
            { "SetVolume", [](SoundScene &s) { return s.SourceBuffer()->SetVolume(-100); } },
            { "GetVolume", [](SoundScene &s) { return Of(s.SourceBuffer()->GetVolume()); } },
            { "IsPlaying", [](SoundScene &s) { return Of(s.SourceBuffer()->IsPlaying()); } },
            { "GetCurrentPosition",
              [](SoundScene &s) { return Of(s.SourceBuffer()->GetCurrentPosition()); } },
            { "GetResamplerName",
              [](SoundScene &s) { return Of(s.SourceBuffer()->GetResamplerName()); } },
            { "SetOrientation",
              [](SoundScene &s) { return s.Listener3D()->SetOrientation(0, 0, 1, 0, 1, 0, 0); } },
            { "SetDopplerFactor",
              [](SoundScene &s) { return s.Listener3D()->SetDopplerFactor(2, 0); } },
            { "SetRolloffFactor",
              [](SoundScene &s) { return s.Listener3D()->SetRolloffFactor(2, 0); } },
            { "GetOrientation",
              [](SoundScene &s) { return Of(s.Listener3D()->GetOrientation()); } },
            { "GetDopplerFactor",
              [](SoundScene &s) { return Of(s.Listener3D()->GetDopplerFactor()); } },
            { "GetRolloffFactor",
              [](SoundScene &s) { return Of(s.Listener3D()->GetRolloffFactor()); } },
            { "SetConeAngles",
              [](SoundScene &s) { return s.Source3D()->SetConeAngles(0, 70, 0); } },
            { "SetConeOutsideVolume",
              [](SoundScene &s) { return s.Source3D()->SetConeOutsideVolume(-500, 0); } },
            { "SetPosition", [](SoundScene &s) { return s.Source3D()->SetPosition(1, 0, 1, 0); } },
            { "SetVelocity", [](SoundScene &s) { return s.Source3D()->SetVelocity(1, 0, 1, 0); } },
            { "SetConeOrientation",
              [](SoundScene &s) { return s.Source3D()->SetConeOrientation(-1, 0, -1, 0); } },
            { "GetPosition", [](SoundScene &s) { return Of(s.Source3D()->GetPosition()); } },
            { "GetVelocity", [](SoundScene &s) { return Of(s.Source3D()->GetVelocity()); } },
            { "GetConeOrientation",
              [](SoundScene &s) { return Of(s.Source3D()->GetConeOrientation()); } },
            { "GetConeAngles", [](SoundScene &s) { return Of(s.Source3D()->GetConeAngles()); } },
            { "GetConeOutsideVolume",
              [](SoundScene &s) { return Of(s.Source3D()->GetConeOutsideVolume()); } },
        };
        for (const auto &[operation, call] : calls) {
            const base::Status failed = call(scene);
            QVERIFY2(!failed.ok(), operation);
            // For Play the whole text is "Play failed: the sound output was lost: the sound server
            // stopped or the device was removed".
            QCOMPARE(failed.error().Describe(), std::string(operation) + " failed: " + kLost);
        }

        // Nothing is left to stop: the release is quiet, and nothing stays open.
        QVERIFY(scene.Shutdown().ok());
        QVERIFY(scene.Release().ok());
        // Assigning an error lets go of the primary buffer held here, which would otherwise still
        // be alive when the objects are counted.
        primaryBuffer = base::Error {};
        QCOMPARE(CountLiveObjects(), LiveObjects {});
    }

    // The window waits out a server that went away: the controls keep working, their values
    // reach the scene built again once the server is back, and a close while waiting is quiet.
    void windowWaitsForTheServer_data()
    {
        // Each row gives what the user does while the window waits, what must then hold in the
        // scene built again, and the first line of the status text. An empty state means that the
        // window closes and no scene follows.
        QTest::addColumn<Action>("action");
        QTest::addColumn<Check>("heard");
        QTest::addColumn<QString>("state");
        // Captures by value, since the action runs in the test function, after this one has
        // returned.
        const auto bar = [](const char *name, int value) {
            return Action([=](frmMain &w) { Control<QScrollBar>(w, name)->setValue(value); });
        };
        // Looks for the common base class, so the same helper clicks push buttons and radio
        // buttons.
        const auto press = [](const char *name) {
            return Action([=](frmMain &w) { Control<QAbstractButton>(w, name)->click(); });
        };
        // For rows where the status text alone tells whether the action took effect.
        const Check any = [](const SoundScene &) { return true; };
        // At 90 degrees the source lies on the z axis. The x value may miss 0 by a rounding error,
        // hence the tolerance.
        QTest::newRow("angle") << bar("scrlAngle", 90) << Check([](const SoundScene &s) {
            const auto at = s.Source3D()->GetPosition();
            return at && std::abs(at.value().x) < 0.01f && at.value().z > 0.5f;
        }) << "Playing";
        // The bar counts in tenths: 20 stands for a velocity of 2.0.
        QTest::newRow("velocity") << bar("scrlVelocity_x", 20) << Check([](const SoundScene &s) {
            const auto velocity = s.Source3D()->GetVelocity();
            return velocity && std::abs(velocity.value().x - 2.0f) < 0.01f;
        }) << "Playing";
        QTest::newRow("Doppler factor") << bar("scrlDoppler", 5) << Check([](const SoundScene &s) {
            const auto factor = s.Listener3D()->GetDopplerFactor();
            return factor && factor.value() == 5.0f;
        }) << "Playing";
        QTest::newRow("volume") << bar("scrlVolume", -100) << Check([](const SoundScene &s) {
            const auto volume = s.SourceBuffer()->GetVolume();
            return volume && volume.value() == -100;
        }) << "Playing";
        QTest::newRow("Stop Play") << press("cmdEnd") << any << "Ready";
        // Two clicks during one wait: the later one decides, so the scene comes back playing.
        QTest::newRow("Stop, then Play") << Action([press](frmMain &w) {
            press("cmdEnd")(w);
            press("cmdBegin")(w);
        }) << any << "Playing";
        QTest::newRow("quality option") << press("optHigh") << any << "Playing";
        QTest::newRow("Initialise") << press("cmdLoad") << any << "Ready";
        QTest::newRow("close") << Action([](frmMain &w) { QVERIFY(w.close()); }) << any << "";
    }
    void windowWaitsForTheServer()
    {
        QFETCH(Action, action);
        QFETCH(Check, heard);
        QFETCH(QString, state);
        startServer();
        auto record = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(record);
        // The test services record errors, but the root is the program's own, so that the window
        // opens a real output on the server.
        services.makeRoot = window::WindowServices().makeRoot;
        frmMain window(services);
        window.show();
        Control<QPushButton>(window, "cmdLoad")->click();
        Control<QPushButton>(window, "cmdBegin")->click();
        QVERIFY2(record->errors.empty(),
                 record->errors.empty() ? "" : record->errors[0].Describe().c_str());
        auto *status = Control<QLabel>(window, "lblStatus");
        QVERIFY2(status->text().startsWith("Playing\nOutput: the desktop's default output"),
                 qPrintable(status->text()));

        // Found by the window's own looks, with nobody touching a control.
        server_->Kill();
        // The event loop runs during this wait, which lets the window's own timer find the loss.
        QTRY_VERIFY_WITH_TIMEOUT((window.Life().CurrentState() == life::SceneLife::State::Waiting),
                                 5000);
        QCOMPARE(status->text(), window::WaitingText());
        // While waiting, the window holds no part of the old scene, so an action can only change
        // what the next one is built from.
        QVERIFY(!BuiltScene(window).SourceBuffer() && !BuiltScene(window).SoundDevice());

        action(window);
        QVERIFY(record->errors.empty());
        QVERIFY(!window.Failed());
        // The row that closes the window ends here; its check of the scene is not called.
        if (state.isEmpty()) {
            QVERIFY(!window.isVisible());
            return;
        }
        QVERIFY(window.isVisible());
        // With no server to return to, the action must neither end the wait nor change the text.
        QVERIFY((window.Life().CurrentState() == life::SceneLife::State::Waiting));
        QCOMPARE(status->text(), window::WaitingText());

        // Start() lets events run between its tries, so the window may have its scene again before
        // the wait below begins.
        startServer();
        QTRY_VERIFY_WITH_TIMEOUT(!(window.Life().CurrentState() == life::SceneLife::State::Waiting),
                                 5000);
        QVERIFY2(status->text().startsWith(state + "\nOutput: "), qPrintable(status->text()));
        // The scene is fetched anew, and its values are read back from the sound layer, not from
        // the controls.
        QVERIFY(heard(BuiltScene(window)));
        QVERIFY(record->errors.empty());
        QVERIFY(window.close());
        QVERIFY(!window.Failed());
    }
};

// The window needs a full application object, so this is not the GUI-less main.
QTEST_MAIN(TestLostOutput)
#include "tst_lost_output.moc"
