// When a real-time output counts as lost because its mixing clock stopped: the sound server
// died without OpenAL reporting a disconnect (OpenAL Soft 1.24's PipeWire backend), and not
// when the process or the machine only paused.
#include "clock_watch.h"

#include <QtTest>

using sound::ClockReading;

namespace {

// Nanoseconds in a millisecond: the tables are in milliseconds and ClockReading holds nanoseconds.
// The tests feed made-up readings, so they need no device and no waiting. The first checks
// ClockStalled, which judges one pair of readings; the second checks ClockWatch, which takes a
// series of looks after Restart and must see a stall confirmed before it reports the output lost.
constexpr std::int64_t kMs = 1'000'000;

} // namespace

class TestClockStall : public QObject
{
    Q_OBJECT

private slots:
    // The rows fit one rule: the clock is stalled when it is behind by more than the larger of 1 s
    // and half the wall time, with 3 s added when sinceStart is set. Being exactly at the limit is
    // allowed. For 1500 ms of wall time the limit is 1000, so 500 mixed passes and 499 does not.
    void stalledWhenTheClockFallsBehindTheWall_data()
    {
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<qint64>("mixedMs");
        QTest::addColumn<bool>("sinceStart");
        QTest::addColumn<bool>("stalled");
        QTest::newRow("no time passed") << qint64(0) << qint64(0) << false << false;
        QTest::newRow("mixing in real time") << qint64(5000) << qint64(5000) << false << false;
        // Mixing ahead makes the difference negative, -200 ms here, and that must not count as a
        // stall.
        QTest::newRow("first buffers mixed ahead") << qint64(100) << qint64(300) << false << false;
        QTest::newRow("a few buffers behind") << qint64(3000) << qint64(2850) << false << false;
        QTest::newRow("exactly one second behind") << qint64(1500) << qint64(500) << false << false;
        QTest::newRow("just over one second behind")
                << qint64(1500) << qint64(499) << false << true;
        QTest::newRow("stopped for two seconds") << qint64(2000) << qint64(0) << false << true;
        // 2550 ms behind, where half of 4000 allows 2000.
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
        // Half of 10 s plus the 3 s for starting allows 8000 ms, which is exactly how far behind
        // this is; the next row is 1 ms over.
        QTest::newRow("start, then half and 3 s behind")
                << qint64(10'000) << qint64(2'000) << true << false;
        QTest::newRow("start, then just over half and 3 s behind")
                << qint64(10'000) << qint64(1'999) << true << true;
        // The 64 ms already mixed do not help: 7936 ms behind, against 4000 + 3000 allowed.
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
        // The table gives elapsed times, so both are added to the earlier reading: 1500 and 500
        // put the wall clock 1500 ms on and the device clock 500 ms on.
        const ClockReading later { earlier.deviceNs + mixedMs * kMs,
                                   earlier.wallNs + wallMs * kMs };
        QCOMPARE(sound::ClockStalled(earlier, later, sinceStart), stalled);
    }

    // Look after look, as the window's watch and the calls take them: a stall counts only when
    // a look a second or more later finds the clock still stopped.
    void lostOnlyWhenTheStallLasts_data()
    {
        // Times in both lists run from the start reading, not from the look before. Entry i of
        // lost is what look i must answer.
        QTest::addColumn<QList<qint64>>("wallMs");
        QTest::addColumn<QList<qint64>>("mixedMs");
        QTest::addColumn<QList<bool>>("lost");
        using W = QList<qint64>;
        using L = QList<bool>;
        QTest::newRow("plays on") << W { 1000, 2000, 3000 } << W { 1000, 2000, 3000 }
                                  << L { false, false, false };
        // Between 1000 and 3200 just 50 ms were mixed, which raises a suspicion; the next second
        // is mixed in full and clears it.
        QTest::newRow("stopped for 2 s, then running")
                << W { 1000, 3200, 4200, 5200 } << W { 1000, 1050, 2050, 3050 }
                << L { false, false, false, false };
        QTest::newRow("stopped for 8 s, then running")
                << W { 1000, 9000, 10'000, 11'000 } << W { 1000, 1050, 2000, 3000 }
                << L { false, false, false, false };
        QTest::newRow("a suspended machine: an hour, then running")
                << W { 1000, 3'601'000, 3'602'000 } << W { 1000, 1000, 2000 }
                << L { false, false, false };
        // At the last look the clock is 1334 ms behind in all, but each second loses about a
        // third, within what is allowed.
        QTest::newRow("a starved server at two thirds of real time")
                << W { 1000, 2000, 3000, 4000, 5000 } << W { 1000, 1666, 2333, 3000, 3666 }
                << L { false, false, false, false, false };
        // The look at 3000 finds 2 s without mixing and only suspects; the one at 4000 confirms
        // it, and the answer stays true.
        QTest::newRow("the server gone")
                << W { 1000, 3000, 4000, 5000 } << W { 1000, 1000, 1000, 1000 }
                << L { false, false, true, true };
        // 3200 and 3900 come less than a second after the suspicion at 3000, so they may not
        // confirm it; 4000 is exactly a second later and does.
        QTest::newRow("looks in quick succession wait for the second")
                << W { 1000, 3000, 3200, 3900, 4000 } << W { 1000, 1000, 1000, 1000, 1000 }
                << L { false, false, false, false, true };
        // After the suspicion at 3000, 900 ms are mixed in 2000. That is 1100 behind with 1000
        // allowed, so some progress alone does not clear it.
        QTest::newRow("running again, but at less than half")
                << W { 1000, 3000, 5000 } << W { 1000, 1000, 1900 } << L { false, false, true };
        // The pause is cleared at 5000, so the stop seen at 8000 is a new suspicion and needs its
        // own confirmation at 9000.
        QTest::newRow("a pause, then the server gone")
                << W { 1000, 4000, 5000, 8000, 9000 } << W { 1000, 1050, 2050, 2050, 2050 }
                << L { false, false, false, false, true };
        QTest::newRow("a slow start, then playing")
                << W { 1000, 2500, 3500, 4500 } << W { 0, 0, 700, 1700 }
                << L { false, false, false, false };
        // Measured from the start, 6500 ms with nothing mixed passes the 3250 + 3000 allowed and
        // raises the suspicion; the look a second later confirms it.
        QTest::newRow("never started") << W { 1000, 2000, 6500, 7500 } << W { 0, 0, 0, 0 }
                                       << L { false, false, false, true };
    }
    void lostOnlyWhenTheStallLasts()
    {
        QFETCH(QList<qint64>, wallMs);
        QFETCH(QList<qint64>, mixedMs);
        QFETCH(QList<bool>, lost);
        // The loop below uses one index for all three lists, so a row with uneven lists must stop
        // here.
        QCOMPARE(mixedMs.size(), wallMs.size());
        QCOMPARE(lost.size(), wallMs.size());
        const ClockReading start { 7'000'000 * kMs, 90'000'000 * kMs };
        sound::ClockWatch watch;
        // Gives the watch its first reading to compare with; the rows with a slow or missing start
        // count from it.
        watch.Restart(start);
        for (qsizetype i = 0; i < wallMs.size(); ++i) {
            const ClockReading now { start.deviceNs + mixedMs[i] * kMs,
                                     start.wallNs + wallMs[i] * kMs };
            // Look is called once per reading, in order, because its answer depends on the looks
            // before. Lost must then repeat that answer without a new reading.
            QVERIFY2(watch.Look(now) == lost[i], qPrintable(QString("look %1").arg(i + 1)));
            QCOMPARE(watch.Lost(), lost[i]);
        }
    }
};

QTEST_GUILESS_MAIN(TestClockStall)
#include "tst_clock_stall.moc"
