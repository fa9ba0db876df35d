// Ten thousand control changes during playback, many of them run inside a redraw's yield, and
// setup run again now and then, leave the sound matching the controls, only the objects of
// the last setup alive and nothing failed.
#include "placement.h"
#include "sound_test_support.h"
#include "window_fixture.h"

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

using window::frmMain;

namespace {

constexpr int kChanges = 10000;
// Every third change waits in the queue and runs inside the next yield, often a redraw's.
constexpr int kQueuedEvery = 3;
constexpr int kRenderEvery = 250;
// Now and then setup runs again and playback restarts, directly or from inside a yield.
constexpr int kSetupEvery = 1000;

/// A small reproducible generator, so a failure can be replayed exactly.
class Dice
{
public:
    int roll(int sides)
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(sides));
    }

private:
    std::uint64_t state_ = 20261222;
};

/// Moves a bar to a different value within its range, so it always raises Change.
void Move(QScrollBar *bar, int roll)
{
    const int span = bar->maximum() - bar->minimum();
    bar->setValue(bar->minimum() + (bar->value() - bar->minimum() + 1 + roll % span) % (span + 1));
}

} // namespace

class TestStress : public QObject
{
    Q_OBJECT

private slots:
    void manyChangesWhilePlaying();
};

void TestStress::manyChangesWhilePlaying()
{
    auto record = std::make_shared<RecordedErrors>();
    frmMain window(TestServices(record));
    window.show();
    const sound::SoundScene &scene = BuiltScene(window);
    Control<QPushButton>(window, "cmdLoad")->click();
    Control<QPushButton>(window, "cmdBegin")->click();
    QVERIFY2(scene.SourceBuffer() && record->errors.empty(),
             record->errors.empty() ? "no scene" : record->errors.front().Describe().c_str());

    const std::array<QScrollBar *, 8> bars {
        Control<QScrollBar>(window, "scrlAngle"),
        Control<QScrollBar>(window, "scrlDistance"),
        Control<QScrollBar>(window, "scrlDoppler"),
        Control<QScrollBar>(window, "scrlRolloff"),
        Control<QScrollBar>(window, "scrlVelocity_x"),
        Control<QScrollBar>(window, "scrlVelocity_y"),
        Control<QScrollBar>(window, "scrlVelocity_z"),
        Control<QScrollBar>(window, "scrlVolume"),
    };
    int changed = 0;
    for (QScrollBar *bar : bars)
        connect(bar, &QScrollBar::valueChanged, this, [&changed] { ++changed; });

    // How the queued changes ran: inside a direct change (only a redraw lets them in), and
    // how deep inside one another (a redraw in the yield of a redraw).
    bool inDirectChange = false;
    int ranInsideRedraw = 0;
    int depth = 0;
    int deepest = 0;
    const auto queued = [&](QScrollBar *bar, int roll) {
        if (inDirectChange)
            ++ranInsideRedraw;
        deepest = std::max(deepest, ++depth);
        Move(bar, roll);
        --depth;
    };

    auto *cmdLoad = Control<QPushButton>(window, "cmdLoad");
    auto *cmdBegin = Control<QPushButton>(window, "cmdBegin");
    const auto setupAgain = [cmdLoad, cmdBegin] {
        cmdLoad->click();
        cmdBegin->click();
    };
    int setups = 0;
    connect(cmdLoad, &QPushButton::clicked, this, [&setups] { ++setups; });

    Dice dice;
    soundtest::Heard heard;
    for (int i = 0; i < kChanges; ++i) {
        QScrollBar *bar = bars[dice.roll(static_cast<int>(bars.size()))];
        const int roll = dice.roll(1 << 16);
        if (i % kQueuedEvery == 0) {
            QMetaObject::invokeMethod(
                    bar, [&queued, bar, roll] { queued(bar, roll); }, Qt::QueuedConnection);
        } else {
            inDirectChange = true;
            Move(bar, roll);
            inDirectChange = false;
        }
        if (i % kSetupEvery == kSetupEvery / 2) {
            if (i / kSetupEvery % 2 == 0)
                setupAgain();
            else
                QMetaObject::invokeMethod(cmdLoad, setupAgain, Qt::QueuedConnection);
        }
        if (i % kRenderEvery == 0) {
            const base::Status status = soundtest::Render(*scene.SoundDevice(), 512, heard);
            QVERIFY2(status.ok(), status.ok() ? "" : status.error().Describe().c_str());
            for (float sample : heard.left)
                QVERIFY(std::isfinite(sample));
            for (float sample : heard.right)
                QVERIFY(std::isfinite(sample));
        }
    }
    // The last queued changes run here, if no yield came after them.
    QCoreApplication::processEvents();

    QCOMPARE(changed, kChanges);
    QCOMPARE(setups, kChanges / kSetupEvery);
    QVERIFY2(ranInsideRedraw > kChanges / kQueuedEvery / 4 && deepest >= 2,
             qPrintable(QStringLiteral("%1 queued changes ran inside a redraw, %2 deep at most")
                                .arg(ranInsideRedraw)
                                .arg(deepest)));
    QVERIFY2(record->errors.empty(),
             record->errors.empty() ? "" : record->errors.front().Describe().c_str());
    QVERIFY(!window.Failed() && window.isVisible());
    QCOMPARE(sound::CountLiveObjects(), (sound::LiveObjects { 1, 1, 1, 1 }));
    QCOMPARE(scene.SourceBuffer()->IsPlaying().value(), true);

    // However the changes interleaved, the sound ends where the controls are.
    const auto value = [&](int index) { return static_cast<std::int16_t>(bars[index]->value()); };
    const base::PlanePosition place = base::PlaceSource(value(0), value(1));
    QCOMPARE(scene.Source3D()->GetPosition().value(), (sound::Vector3 { place.x, 0, place.z }));
    QCOMPARE(scene.Source3D()->GetConeOrientation().value(),
             (sound::Vector3 { -place.x, 0, -place.z }));
    QCOMPARE(scene.Listener3D()->GetDopplerFactor().value(), float(value(2)));
    QCOMPARE(scene.Listener3D()->GetRolloffFactor().value(), float(value(3)));
    QCOMPARE(scene.Source3D()->GetVelocity().value(),
             (sound::Vector3 { float(value(4) / 10.0), float(value(5) / 10.0),
                               float(value(6) / 10.0) }));
    QCOMPARE(scene.SourceBuffer()->GetVolume().value(), int(value(7)));
    QCOMPARE(Control<QLabel>(window, "lblAngle")->text(), QString::number(value(0)) + " deg.");
    QCOMPARE(Control<QLabel>(window, "lblDistance")->text(), QString::number(value(1)) + " m.");

    QVERIFY(window.close());
    QCOMPARE(scene.SourceBuffer(), nullptr);
}

QTEST_MAIN(TestStress)
#include "tst_stress.moc"
