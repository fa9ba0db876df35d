// On a machine where OpenAL Soft can open no output at all, the device, setup and the window
// fail cleanly, naming why.
#include "sound_scene.h"
#include "sound_test_support.h"
#include "status_line.h"
#include "window_fixture.h"

#include <QPushButton>
#include <QtTest>

#include <cstdlib>

using namespace sound;

class TestNoDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set by the test's environment, before OpenAL Soft reads it at its first call.
        QCOMPARE(qgetenv("ALSOFT_DRIVERS"), QByteArray("no-such-backend"));
    }

    void deviceFailsWithAClearReason()
    {
        auto device = DirectX8::Create()->DirectSoundCreate("");
        QVERIFY(!device.ok());
        // The fact, and no OpenAL error code that only says "failed"; the window says what to do.
        QCOMPARE(device.error().Describe(),
                 std::string("DirectSoundCreate failed: no audio output device could be opened"));
        QCOMPARE(device.error().kind, base::ErrorKind::NoOutput);
        QCOMPARE(window::FatalText(device.error()),
                 QStringLiteral("Virelda cannot play: no audio output device could be opened. "
                                "Start the sound server (PipeWire or PulseAudio), or check "
                                "\"drivers\" in alsoft.conf; ALSOFT_LOGLEVEL=3 shows why."));
        QCOMPARE(CountLiveObjects(), LiveObjects {});
    }

    void setupFailsAtTheDevice()
    {
        const SceneSettings settings
                = soundtest::StartSettings(qEnvironmentVariable("VIRELDA_BIN_DIR").toStdString());
        SoundScene scene;
        const base::Status status
                = InitialiseDirectSound(scene, settings, [] { return DirectX8::Create(); });
        QVERIFY(!status.ok());
        QCOMPARE(status.error().call, std::string("DirectSoundCreate"));
        QVERIFY2(status.error().reason.find("no audio output device could be opened")
                         != std::string::npos,
                 status.error().Describe().c_str());

        // Only the root was made; nothing of OpenAL is left open.
        QVERIFY(scene.AudioRoot());
        QVERIFY(!scene.SoundDevice() && !scene.SourceBuffer() && !scene.Source3D()
                && !scene.Listener3D());
        QCOMPARE(CountLiveObjects(), LiveObjects {});
        QVERIFY(scene.Shutdown().ok());
    }

    void windowTakesTheFatalPath()
    {
        // The window as the program makes it, but with the fatal report recorded.
        auto record = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(record);
        services.makeRoot = window::WindowServices().makeRoot;
        window::frmMain window(services);
        window.show();
        Control<QPushButton>(window, "cmdLoad")->click();

        QCOMPARE(record->errors.size(), std::size_t(1));
        QCOMPARE(record->errors.front().call, std::string("DirectSoundCreate"));
        QVERIFY(window.Failed());
        QVERIFY(!window.isVisible());
        QVERIFY(Control<QLabel>(window, "lblStatus")
                        ->text()
                        .endsWith("ALSOFT_LOGLEVEL=3 shows why."));
        QCOMPARE(CountLiveObjects(), LiveObjects {});
    }
};

QTEST_MAIN(TestNoDevice)
#include "tst_no_device.moc"
