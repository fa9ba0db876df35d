// When a real-time output counts as lost because its mixing clock stopped: the sound server
// died without OpenAL reporting a disconnect (OpenAL Soft 1.24's PipeWire backend).
#include "openal_device.h"

#include <QtTest>

using sound::ClockReading;

namespace {

constexpr std::int64_t kMs = 1'000'000;

} // namespace

class TestClockStall : public QObject
{
    Q_OBJECT

private slots:
    void stalledWhenTheClockFallsBehindTheWall_data()
    {
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<qint64>("mixedMs");
        QTest::addColumn<bool>("sinceStart");
        QTest::addColumn<bool>("stalled");
        QTest::newRow("no time passed") << qint64(0) << qint64(0) << false << false;
        QTest::newRow("mixing in real time") << qint64(5000) << qint64(5000) << false << false;
        QTest::newRow("first buffers mixed ahead") << qint64(100) << qint64(300) << false << false;
        QTest::newRow("a few buffers behind") << qint64(3000) << qint64(2850) << false << false;
        QTest::newRow("exactly one second behind") << qint64(1500) << qint64(500) << false << false;
        QTest::newRow("just over one second behind")
                << qint64(1500) << qint64(499) << false << true;
        QTest::newRow("stopped for two seconds") << qint64(2000) << qint64(0) << false << true;
        QTest::newRow("stopped after a while") << qint64(4000) << qint64(1450) << false << true;
        // Over a longer time half of it is allowed: a server starved of CPU mixes slowly.
        QTest::newRow("a minute at two thirds of real time")
                << qint64(60'000) << qint64(40'000) << false << false;
        QTest::newRow("ten seconds, exactly half behind")
                << qint64(10'000) << qint64(5'000) << false << false;
        QTest::newRow("ten seconds, just over half behind")
                << qint64(10'000) << qint64(4'999) << false << true;
        QTest::newRow("a minute, stopped after twenty seconds")
                << qint64(60'000) << qint64(20'000) << false << true;
        QTest::newRow("ten minutes, stopped") << qint64(600'000) << qint64(10'000) << false << true;
        // From the look taken at opening or reset: the output may take 3 s more to start.
        QTest::newRow("start took two seconds") << qint64(2500) << qint64(500) << true << false;
        QTest::newRow("start, then half and 3 s behind")
                << qint64(10'000) << qint64(2'000) << true << false;
        QTest::newRow("start, then just over half and 3 s behind")
                << qint64(10'000) << qint64(1'999) << true << true;
        QTest::newRow("never started") << qint64(8000) << qint64(64) << true << true;
    }
    void stalledWhenTheClockFallsBehindTheWall()
    {
        QFETCH(qint64, wallMs);
        QFETCH(qint64, mixedMs);
        QFETCH(bool, sinceStart);
        QFETCH(bool, stalled);
        // Readings far from zero, as a device that has played a while gives them.
        const ClockReading earlier { 7'000'000 * kMs, 90'000'000 * kMs };
        const ClockReading later { earlier.deviceNs + mixedMs * kMs,
                                   earlier.wallNs + wallMs * kMs };
        QCOMPARE(sound::ClockStalled(earlier, later, sinceStart), stalled);
    }
};

QTEST_GUILESS_MAIN(TestClockStall)
#include "tst_clock_stall.moc"
