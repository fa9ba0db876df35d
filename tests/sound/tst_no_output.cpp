// Opening the default output when OpenAL Soft has no backend that could play.
#include "audio_platform.h"

#include <QtTest>

#include <cstdlib>

class TestNoOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failsWithAClearReason();
};

void TestNoOutput::initTestCase()
{
    // OpenAL Soft reads this once, at its first call.
    QVERIFY(setenv("ALSOFT_DRIVERS", "no-such-backend", 1) == 0);
}

void TestNoOutput::failsWithAClearReason()
{
    auto device = sound::DirectX8::Create()->DirectSoundCreate("");
    QVERIFY(!device.ok());
    QCOMPARE(device.error().call, std::string("DirectSoundCreate"));
    QVERIFY2(device.error().reason.starts_with("no audio output device could be opened (OpenAL: "),
             device.error().reason.c_str());
    QCOMPARE(sound::CountLiveObjects(), sound::LiveObjects {});
}

QTEST_GUILESS_MAIN(TestNoOutput)
#include "tst_no_output.moc"
