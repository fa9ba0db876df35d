// The status line's texts for each engine report.
#include "status_line.h"

#include <QTest>

using sound::HrtfStatus;
using namespace window;

Q_DECLARE_METATYPE(HrtfStatus)
Q_DECLARE_METATYPE(sound::SceneReport)

namespace {

sound::SceneReport Built(bool playing, const std::string &algorithm)
{
    sound::SceneReport report;
    report.built = true;
    report.playing = playing;
    report.device = { "Null Output", 48000, true, HrtfStatus::Enabled, "default-48000" };
    report.resampler = "Linear";
    report.algorithm3D = algorithm;
    return report;
}

} // namespace

class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void hrtfText_data()
    {
        QTest::addColumn<HrtfStatus>("status");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("requested and enabled") << HrtfStatus::Enabled << true << "default-48000"
                                               << "HRTF on (default-48000)";
        QTest::newRow("on without a set name") << HrtfStatus::Enabled << true << ""
                                               << "HRTF on";
        QTest::newRow("Low: not requested") << HrtfStatus::Disabled << false << ""
                                            << "HRTF off: not requested at Low quality";
        QTest::newRow("requested, no data set") << HrtfStatus::Disabled << true << ""
                                                << "HRTF off: no HRTF data set could be used";
        QTest::newRow("denied by the configuration")
                << HrtfStatus::Denied << true << ""
                << "HRTF off: denied by the OpenAL Soft configuration";
        QTest::newRow("forced on for Low by the configuration")
                << HrtfStatus::Required << false << "default-44100"
                << "HRTF on (default-44100), required by the OpenAL Soft configuration";
        QTest::newRow("headphones") << HrtfStatus::HeadphonesDetected << false << "default-48000"
                                    << "HRTF on (default-48000), for the headphones found";
        QTest::newRow("output format") << HrtfStatus::UnsupportedFormat << true << ""
                                       << "HRTF off: the output format does not allow it";
        QTest::newRow("unknown status") << HrtfStatus::Unknown << true << ""
                                        << "HRTF off: the engine gives no reason";
    }
    void hrtfText()
    {
        QFETCH(HrtfStatus, status);
        QFETCH(bool, requested);
        QFETCH(QString, name);
        QFETCH(QString, text);
        sound::DeviceReport device;
        device.hrtf = status;
        device.hrtfRequested = requested;
        device.hrtfName = name.toStdString();
        QCOMPARE(HrtfText(device), text);
    }

    void statusText_data()
    {
        QTest::addColumn<sound::SceneReport>("report");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("text");
        QTest::newRow("before setup, whatever is chosen")
                << sound::SceneReport {} << "DS3DALG_HRTF_FULL"
                << "Not initialised";
        QTest::newRow("ready as built")
                << Built(false, "DS3DALG_HRTF_LIGHT") << "DS3DALG_HRTF_LIGHT"
                << "Ready\nOutput: Null Output, 48000 Hz\nHRTF on (default-48000)\n"
                   "Resampler: Linear";
        QTest::newRow("playing, another quality chosen")
                << Built(true, "DS3DALG_HRTF_LIGHT") << "DS3DALG_NO_VIRTUALIZATION"
                << "Playing\nOutput: Null Output, 48000 Hz\nHRTF on (default-48000)\n"
                   "Resampler: Linear\nThe new quality applies at the next Initialise.";
        sound::SceneReport unknownRate = Built(false, "DS3DALG_HRTF_LIGHT");
        unknownRate.device.sampleRate = 0;
        unknownRate.resampler.clear();
        QTest::newRow("rate and resampler unknown")
                << unknownRate << "DS3DALG_HRTF_LIGHT"
                << "Ready\nOutput: Null Output\nHRTF on (default-48000)";
    }
    void statusText()
    {
        QFETCH(sound::SceneReport, report);
        QFETCH(QString, chosen);
        QFETCH(QString, text);
        QCOMPARE(StatusText(report, chosen.toStdString()), text);
    }
};

QTEST_GUILESS_MAIN(TestStatusLine)
#include "tst_status_line.moc"
