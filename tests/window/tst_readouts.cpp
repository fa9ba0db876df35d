// The readout texts and the toolkit's number conversions behind them.
#include "readouts.h"
#include "toolkit.h"

#include <QTest>

#include <limits>

using namespace window;

// Checks the conversions from bar values and doubles to label text, and the percentage calculation
// behind the volume readout. Qt Test calls each _data method to fill a table, then runs the method
// of the same name once per row, fetching columns by name and type. 16-bit values travel through
// the tables as int and are cast just before the call. The tests share no fixture, so each can run
// alone, provided the default locale is put back by the one that changes it.
class TestReadouts : public QObject
{
    Q_OBJECT

private slots:
    void wholeText_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("positive") << 360 << "360";
        QTest::newRow("negative") << -5000 << "-5000";
        // The lowest 16-bit value is the edge case, because its magnitude, 32768, does not fit the
        // type: a conversion that negates first in 16 bits would go wrong here.
        QTest::newRow("lowest") << -32768 << "-32768";
    }
    void wholeText()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(WholeText(static_cast<std::int16_t>(value)), text);
    }

    void doubleText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("a tenth") << 0.1 << "0.1";
        QTest::newRow("no trailing point") << 100.0 << "100";
        QTest::newRow("no trailing zeros") << 1.5 << "1.5";
        QTest::newRow("zero") << 0.0 << "0";
        // Binary arithmetic leaves this a hair off 99.8, and rounding to fifteen significant
        // digits hides it.
        QTest::newRow("99.8 from arithmetic") << 100.0 - (10.0 / 5000.0) * 100.0 << "99.8";
        QTest::newRow("smallest shown, plain") << 0.019 << "0.019";
        QTest::newRow("fifteen digits") << 1.0 / 3.0 << "0.333333333333333";
        // The sixteenth digit is a 6, so the last one shown goes up to 7; cutting the text off
        // instead would end it in 6.
        QTest::newRow("rounded at fifteen") << 2.0 / 3.0 << "0.666666666666667";
        QTest::newRow("fifteen digits before the point") << 123456789012345.0 << "123456789012345";
    }
    void doubleText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(DoubleText(value), text);
    }

    void doubleTextIgnoresTheLocale()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German));
        const QString text = DoubleText(1.5);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave German, with its decimal comma, as the default for later tests.
        QLocale::setDefault(before);
        QCOMPARE(text, QStringLiteral("1.5"));
    }

    void readouts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("angle 0") << AngleReadout(0) << "0 deg.";
        QTest::newRow("angle 3") << AngleReadout(3) << "3 deg.";
        QTest::newRow("angle 360") << AngleReadout(360) << "360 deg.";
        QTest::newRow("distance 1") << DistanceReadout(1) << "1 m.";
        QTest::newRow("distance 10") << DistanceReadout(10) << "10 m.";
        QTest::newRow("factor 0") << FactorReadout(0) << "0x";
        QTest::newRow("factor 1") << FactorReadout(1) << "1x";
        QTest::newRow("factor 10") << FactorReadout(10) << "10x";
        // Velocities are passed in tenths of a metre per second: 1 reads 0.1, 15 reads 1.5 and 100
        // reads 10 with no trailing point.
        QTest::newRow("velocity 1") << VelocityReadout(u'X', 1) << "X: 0.1m/s";
        QTest::newRow("velocity 15") << VelocityReadout(u'X', 15) << "X: 1.5m/s";
        QTest::newRow("velocity 100") << VelocityReadout(u'X', 100) << "X: 10m/s";
        QTest::newRow("velocity 3 on Y") << VelocityReadout(u'Y', 3) << "Y: 0.3m/s";
        QTest::newRow("velocity 7 on Z") << VelocityReadout(u'Z', 7) << "Z: 0.7m/s";
    }
    void readouts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void volume_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << -5000 << "100%";
        QTest::newRow("-10") << -10 << -5000 << "99.8%";
        QTest::newRow("-250") << -250 << -5000 << "95%";
        QTest::newRow("-2500") << -2500 << -5000 << "50%";
        QTest::newRow("-5000") << -5000 << -5000 << "0%";
        // 4990 / 5000 * 100 is 99.8, and taking that from 100 leaves slightly more than 0.2. The
        // error now falls within fifteen digits, so it is part of the expected text.
        QTest::newRow("one step above the minimum keeps the residue")
                << -4990 << -5000 << "0.200000000000003%";
        QTest::newRow("the minimum is read, not assumed") << -500 << -1000 << "50%";
    }
    void volume()
    {
        QFETCH(int, value);
        QFETCH(int, minimum);
        QFETCH(QString, text);
        QCOMPARE(
                VolumeReadout(static_cast<std::int16_t>(value), static_cast<std::int16_t>(minimum)),
                text);
    }

    void volumeFaults_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("reason");
        constexpr int lowest = std::numeric_limits<std::int16_t>::min();
        // The minimum is the divisor, so zero has to come back as an error and not as a number.
        QTest::newRow("zero minimum") << 0 << 0 << "division by zero";
        QTest::newRow("value without a 16-bit magnitude") << lowest << -5000 << "overflow";
        QTest::newRow("minimum without a 16-bit magnitude") << 0 << lowest << "overflow";
    }
    void volumeFaults()
    {
        QFETCH(int, value);
        QFETCH(int, minimum);
        QFETCH(QString, reason);
        const base::Result<double> readout = VolumePercentage(static_cast<std::int16_t>(value),
                                                              static_cast<std::int16_t>(minimum));
        // Must pass before the reason is read, since a result that holds a value has no error to
        // show.
        QVERIFY(!readout.ok());
        QVERIFY2(QString::fromStdString(readout.error().reason).contains(reason),
                 readout.error().Describe().c_str());
    }
};

QTEST_GUILESS_MAIN(TestReadouts)
#include "tst_readouts.moc"
