// The main window driving a real sound scene on an OpenAL Soft loopback device: setup, the
// controls reaching the sound, the fatal path, and a close that runs in the middle of a redraw.
#include "window_fixture.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <new>

using window::frmMain;

namespace {

bool Released(const sound::SoundScene &scene)
{
    return !scene.sourceBuffer && !scene.soundDevice && !scene.audioRoot;
}

sound::Vector3 Position(const sound::SoundScene &scene)
{
    const sound::Result<sound::Vector3> position = scene.source3D->GetPosition();
    if (!position)
        qFatal("%s", position.error().Describe().c_str());
    return position.value();
}

} // namespace

class TestWindowSound : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordedErrors> record_;

    std::unique_ptr<frmMain> make(const QString &folder = qEnvironmentVariable("VIRELDA_BIN_DIR"))
    {
        record_ = std::make_shared<RecordedErrors>();
        auto made = std::make_unique<frmMain>(TestServices(record_, folder));
        made->show();
        return made;
    }
    std::string firstError() const
    {
        return record_->errors.empty() ? "no error" : record_->errors.front().Describe();
    }

private slots:
    void initialiseBuildsTheScene()
    {
        const auto window = make();
        const sound::SoundScene &scene = window->Scene();
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QVERIFY(scene.audioRoot && scene.soundDevice && scene.sourceBuffer && scene.source3D
                && scene.listener3D);
        QCOMPARE(scene.sourceBuffer->Algorithm3D(), std::string("DS3DALG_HRTF_LIGHT"));
        QCOMPARE(Position(scene), (sound::Vector3 { 3, 0, 0 }));
        QCOMPARE(scene.sourceBuffer->GetVolume().value(), 0);
        QCOMPARE(scene.sourceBuffer->IsPlaying().value(), false);

        // The quality is read when setup runs again, not when the option changes.
        const auto firstBuffer = scene.sourceBuffer;
        Control<QRadioButton>(*window, "optHigh")->click();
        QCOMPARE(scene.sourceBuffer, firstBuffer);
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QCOMPARE(scene.sourceBuffer->Algorithm3D(), std::string("DS3DALG_HRTF_FULL"));
    }

    void controlsReachTheSound()
    {
        const auto window = make();
        const sound::SoundScene &scene = window->Scene();
        Control<QPushButton>(*window, "cmdLoad")->click();
        QVERIFY2(scene.source3D, firstError().c_str());

        Control<QScrollBar>(*window, "scrlAngle")->setValue(90);
        Control<QScrollBar>(*window, "scrlDistance")->setValue(10);
        QCOMPARE(Position(scene), (sound::Vector3 { 1.2167965e-07f, 0, 10 }));
        QCOMPARE(scene.source3D->GetConeOrientation().value(),
                 (sound::Vector3 { -1.2167965e-07f, 0, -10 }));

        Control<QScrollBar>(*window, "scrlVelocity_x")->setValue(15);
        QCOMPARE(scene.source3D->GetVelocity().value(), (sound::Vector3 { 1.5f, 0.1f, 0.1f }));
        Control<QScrollBar>(*window, "scrlVelocity_z")->setValue(100);
        QCOMPARE(scene.source3D->GetVelocity().value(), (sound::Vector3 { 1.5f, 0.1f, 10 }));

        Control<QScrollBar>(*window, "scrlDoppler")->setValue(0);
        QCOMPARE(scene.listener3D->GetDopplerFactor().value(), 0.0f);
        Control<QScrollBar>(*window, "scrlRolloff")->setValue(7);
        QCOMPARE(scene.listener3D->GetRolloffFactor().value(), 7.0f);
        Control<QScrollBar>(*window, "scrlVolume")->setValue(-10);
        QCOMPARE(scene.sourceBuffer->GetVolume().value(), -10);
        Control<QScrollBar>(*window, "scrlVolume")->setValue(-5000);
        QCOMPARE(scene.sourceBuffer->GetVolume().value(), -5000);
        QCOMPARE(Control<QLabel>(*window, "lblVolume")->text(), QStringLiteral("0%"));

        QVERIFY2(record_->errors.empty(), firstError().c_str());
    }

    void playStopAndClose()
    {
        const auto window = make();
        const sound::SoundScene &scene = window->Scene();
        // Before setup the playback buttons do nothing and report nothing.
        Control<QPushButton>(*window, "cmdBegin")->click();
        Control<QPushButton>(*window, "cmdEnd")->click();
        QVERIFY(record_->errors.empty() && !scene.sourceBuffer);

        Control<QPushButton>(*window, "cmdLoad")->click();
        Control<QPushButton>(*window, "cmdBegin")->click();
        QVERIFY2(scene.sourceBuffer && scene.sourceBuffer->IsPlaying().value(),
                 firstError().c_str());
        Control<QPushButton>(*window, "cmdEnd")->click();
        QCOMPARE(scene.sourceBuffer->IsPlaying().value(), false);
        QCOMPARE(scene.sourceBuffer->GetCurrentPosition().value(), 0);

        Control<QPushButton>(*window, "cmdBegin")->click();
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QVERIFY(Released(scene));
        // The 3D buffer and the listener stay until the window itself goes.
        QVERIFY(scene.source3D && scene.listener3D);
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QVERIFY(!window->Failed());
    }

    void failedSetupEndsTheProgram()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const auto window = make(empty.path());
        Control<QPushButton>(*window, "cmdLoad")->click();

        QCOMPARE(record_->errors.size(), std::size_t(1));
        const sound::Error &error = record_->errors.front();
        QVERIFY2(!error.call.empty() && !error.reason.empty(), error.Describe().c_str());
        QVERIFY(window->Failed());
        QVERIFY(!window->isVisible());
        const sound::SoundScene &scene = window->Scene();
        QVERIFY(Released(scene) && !scene.source3D && !scene.listener3D);

        // Nothing runs on a window whose work has ended.
        Control<QScrollBar>(*window, "scrlAngle")->setValue(30);
        Control<QPushButton>(*window, "cmdLoad")->click();
        QCOMPARE(Control<QLabel>(*window, "lblAngle")->text(), QStringLiteral("0 deg."));
        QCOMPARE(record_->errors.size(), std::size_t(1));
    }

    void exceptionInAHandlerIsFatal()
    {
        record_ = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(record_);
        services.makeRoot = []() -> std::shared_ptr<sound::DirectX8> { throw std::bad_alloc(); };
        frmMain window(services);
        window.show();
        Control<QPushButton>(window, "cmdLoad")->click();
        QCOMPARE(record_->errors.size(), std::size_t(1));
        QCOMPARE(record_->errors.front().call, std::string("cmdLoad_Click"));
        QVERIFY(window.Failed());
        QVERIFY(!window.isVisible());
    }

    void closeDuringTheRedraw_data()
    {
        QTest::addColumn<bool>("setUp");
        QTest::newRow("before setup") << false;
        QTest::newRow("while playing") << true;
    }
    void closeDuringTheRedraw()
    {
        QFETCH(bool, setUp);
        const auto window = make();
        const sound::SoundScene &scene = window->Scene();
        if (setUp) {
            Control<QPushButton>(*window, "cmdLoad")->click();
            Control<QPushButton>(*window, "cmdBegin")->click();
            QVERIFY2(scene.source3D, firstError().c_str());
        }
        // The close waits in the queue until the view lets events run, after its arrow.
        bool closedInside = false;
        QTimer::singleShot(0, window.get(), [&] { closedInside = window->close(); });
        Control<QScrollBar>(*window, "scrlAngle")->setValue(90);

        QVERIFY(closedInside);
        QVERIFY(!window->isVisible());
        QVERIFY(Released(scene));
        QVERIFY2(record_->errors.empty(), firstError().c_str());
        QVERIFY(!window->Failed());
        // The readout was written before the redraw; the source was not moved after the close.
        QCOMPARE(Control<QLabel>(*window, "lblAngle")->text(), QStringLiteral("90 deg."));
        if (setUp)
            QCOMPARE(Position(scene), (sound::Vector3 { 3, 0, 0 }));
    }
};

QTEST_MAIN(TestWindowSound)
#include "tst_window_sound.moc"
