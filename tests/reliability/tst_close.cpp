// Closing the window at every stage: it closes, the sound stops, the scene is released, and
// nothing of the scene is touched afterwards.
#include "sound_test_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sndfile.h>

using window::frmMain;

namespace {

enum class Stage {
    BeforeSetup,
    AfterSetup, // started straight after setup, closed before any of it is heard
    Playing,
    InRedrawYield, // a close waiting in the queue when a redraw lets events run
    InNestedRedrawYield, // the same, in a redraw that itself runs in another's yield
    InMonoWarning, // while setup's warning about a stereo file is up
};

/// Enough of the sound to hear one whole loop of the blip.
constexpr int kListenFrames = soundtest::kRate / 2;

/// The louder ear over one loop; after a close, once the engine's declicking fade is over.
double LoudestEarDb(sound::DirectSound8 &device, bool afterStop = false)
{
    soundtest::Heard heard;
    const base::Status status = afterStop ? soundtest::RenderAfterStop(device, kListenFrames, heard)
                                          : soundtest::Render(device, kListenFrames, heard);
    if (!status)
        qFatal("%s", status.error().Describe().c_str());
    return std::max(soundtest::RmsDb(heard.left), soundtest::RmsDb(heard.right));
}

} // namespace

Q_DECLARE_METATYPE(Stage)

class TestClose : public QObject
{
    Q_OBJECT

    QTemporaryDir stereo_;

private slots:
    void initTestCase()
    {
        QVERIFY(stereo_.isValid());
        QVERIFY(soundtest::WriteWav(stereo_.filePath("blip.wav").toStdString(), SF_FORMAT_PCM_16,
                                    soundtest::kRate, 2, soundtest::kRate / 2,
                                    soundtest::Sine(1000, soundtest::kRate)));
    }

    void closeAt_data();
    void closeAt();
};

void TestClose::closeAt_data()
{
    QTest::addColumn<Stage>("stage");
    QTest::newRow("before setup") << Stage::BeforeSetup;
    QTest::newRow("after setup") << Stage::AfterSetup;
    QTest::newRow("while playing") << Stage::Playing;
    QTest::newRow("in a redraw's yield, playing") << Stage::InRedrawYield;
    QTest::newRow("in a nested redraw's yield, playing") << Stage::InNestedRedrawYield;
    QTest::newRow("while the mono warning is up") << Stage::InMonoWarning;
}

void TestClose::closeAt()
{
    QFETCH(Stage, stage);
    auto record = std::make_shared<RecordedErrors>();
    auto window = std::make_unique<frmMain>(
            TestServices(record,
                         stage == Stage::InMonoWarning ? stereo_.path()
                                                       : qEnvironmentVariable("VIRELDA_BIN_DIR")));
    window->show();
    const sound::SoundScene &scene = BuiltScene(*window);
    auto *cmdLoad = Control<QPushButton>(*window, "cmdLoad");
    auto *cmdBegin = Control<QPushButton>(*window, "cmdBegin");
    auto *scrlAngle = Control<QScrollBar>(*window, "scrlAngle");
    auto *scrlDistance = Control<QScrollBar>(*window, "scrlDistance");
    auto *scrlVolume = Control<QScrollBar>(*window, "scrlVolume");
    const auto queue = [](const std::function<void()> &call) {
        QMetaObject::invokeMethod(qApp, call, Qt::QueuedConnection);
    };
    bool closed = false;
    const auto close = [&] { closed = window->close(); };

    // Our own reference to the device, to listen after the close.
    std::shared_ptr<sound::DirectSound8> device;
    if (stage != Stage::BeforeSetup && stage != Stage::InMonoWarning) {
        cmdLoad->click();
        QVERIFY2(scene.SoundDevice(),
                 record->errors.empty() ? "no device" : record->errors[0].Describe().c_str());
        device = scene.SoundDevice();
        // Each of these plays, so the silence after the close is the close's doing.
        cmdBegin->click();
        QVERIFY(scene.SourceBuffer()->IsPlaying().value());
        if (stage != Stage::AfterSetup)
            QVERIFY(LoudestEarDb(*device) > -40);
    }

    switch (stage) {
    case Stage::BeforeSetup:
    case Stage::AfterSetup:
    case Stage::Playing:
        close();
        break;
    case Stage::InRedrawYield:
        // A change queued behind the close must find the window closed.
        queue(close);
        queue([&] { scrlVolume->setValue(-2000); });
        scrlAngle->setValue(90);
        break;
    case Stage::InNestedRedrawYield:
        queue([&] {
            queue(close);
            queue([&] { scrlVolume->setValue(-2000); });
            scrlDistance->setValue(5);
        });
        scrlAngle->setValue(90);
        break;
    case Stage::InMonoWarning:
        QTimer::singleShot(0, [&] {
            device = scene.SoundDevice();
            close();
            QWidget *warning = QApplication::activeModalWidget();
            QVERIFY(warning);
            warning->close();
        });
        cmdLoad->click();
        QVERIFY(device);
        break;
    }

    QVERIFY(closed);
    QVERIFY(!window->isVisible());
    QVERIFY2(record->errors.empty(),
             record->errors.empty() ? "" : record->errors[0].Describe().c_str());
    QVERIFY(!window->Failed());
    QVERIFY(!scene.SourceBuffer() && !scene.SoundDevice() && !scene.AudioRoot());
    if (device)
        QVERIFY(LoudestEarDb(*device, true) < -150);
    // Handlers cut short by the close did not reach the sound.
    QCOMPARE(Control<QLabel>(*window, "lblVolume")->text(), QStringLiteral("100%"));
    if (scene.Source3D())
        QCOMPARE(scene.Source3D()->GetPosition().value(), (sound::Vector3 { 3, 0, 0 }));

    // Nothing the user can still reach makes a new object or touches the old ones.
    device.reset();
    const sound::LiveObjects live = sound::CountLiveObjects();
    const QString angleText = Control<QLabel>(*window, "lblAngle")->text();
    cmdLoad->click();
    cmdBegin->click();
    Control<QPushButton>(*window, "cmdEnd")->click();
    scrlAngle->setValue(scrlAngle->value() + 3);
    scrlVolume->setValue(-4000);
    QCOMPARE(sound::CountLiveObjects(), live);
    QCOMPARE(Control<QLabel>(*window, "lblAngle")->text(), angleText);
    QVERIFY(record->errors.empty());

    window.reset();
    QCOMPARE(sound::CountLiveObjects(), sound::LiveObjects {});
}

QTEST_MAIN(TestClose)
#include "tst_close.moc"
