// The conversions between our conventions and OpenAL's.
#include "coordinates.h"

#include <QtTest>

using namespace sound;

class TestCoordinates : public QObject
{
    Q_OBJECT

private slots:
    void gain_data();
    void gain();
    void flip();
};

void TestCoordinates::gain_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<float>("gain");
    // Volume counts hundredths of a decibel, so the gain is 10^(volume / 2000): -500 gives
    // 10^-0.25 = 0.5623413. The bottom value, -10000, has to give 0 and not the formula's 0.00001.
    QTest::newRow("full") << 0 << 1.0f;
    QTest::newRow("-5 dB, the cone's outside") << -500 << 0.5623413f;
    QTest::newRow("-20 dB") << -2000 << 0.1f;
    QTest::newRow("-50 dB, the quietest control setting") << -5000 << 0.0031622776f;
    QTest::newRow("silence") << -10000 << 0.0f;
}

void TestCoordinates::gain()
{
    QFETCH(int, volume);
    QFETCH(float, gain);
    QCOMPARE(VolumeToGain(volume), gain);
    // The way back must land on the same whole number despite float rounding, and a gain of 0,
    // which has no logarithm, must come back as -10000.
    QCOMPARE(GainToVolume(gain), volume);
}

void TestCoordinates::flip()
{
    // Ahead for us is -Z for OpenAL; the way back restores it.
    const auto al = ToOpenAl({ 1, 2, 3 });
    QCOMPARE(al[0], 1.0f);
    QCOMPARE(al[1], 2.0f);
    QCOMPARE(al[2], -3.0f);
    QCOMPARE(FromOpenAl(al.data()), (Vector3 { 1, 2, 3 }));
}

QTEST_GUILESS_MAIN(TestCoordinates)
#include "tst_coordinates.moc"
