// The status line on a real output device (OpenAL Soft's "No Output"), whose HRTF the engine's
// configuration decides. CTest runs it once per configuration (ALSOFT_CONF): as it comes, and
// with each of the files here that can keep HRTF off. What the line must say is what OpenAL Soft
// itself reports of a device the test opens the same way: the releases differ in the rate, the
// set's name and in which configurations refuse HRTF.
#include "sound_test_support.h"
#include "window_fixture.h"

#include <AL/alext.h>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

/// The status line's HRTF line for what the engine reports.
QString HrtfLine(const soundtest::EngineReport &engine, bool asked)
{
    const QString set = QString::fromStdString(engine.hrtfSet);
    switch (engine.hrtfStatus) {
    case ALC_HRTF_ENABLED_SOFT:
        return QStringLiteral("HRTF on (%1)").arg(set);
    case ALC_HRTF_DENIED_SOFT:
        return QStringLiteral("HRTF off: denied by the OpenAL Soft configuration");
    case ALC_HRTF_UNSUPPORTED_FORMAT_SOFT:
        return QStringLiteral("HRTF off: the output format does not allow it");
    case ALC_HRTF_DISABLED_SOFT:
        return asked ? QStringLiteral("HRTF off: no HRTF data set could be used")
                     : QStringLiteral("HRTF off: not requested at Low quality");
    default:
        return QStringLiteral("a status no configuration here gives: %1").arg(engine.hrtfStatus);
    }
}

/// What the releases of the engine do with a request for HRTF under the configuration of this
/// run, so that a run cannot pass on a configuration that does something else. Each release
/// refuses HRTF under two of the three files; the status line must say so each time.
bool AsTheEngineDoes(const QString &configuration, int status)
{
    if (configuration == QLatin1String("hrtf-off.conf")) {
        // "hrtf = false": 1.19 denies the request; 1.24 lets a program's own request outrank it.
        return status == ALC_HRTF_DENIED_SOFT || status == ALC_HRTF_ENABLED_SOFT;
    }
    if (configuration == QLatin1String("not-stereo.conf")) {
        // Four channels: 1.19 makes the output stereo for the request; 1.24 keeps four.
        return status == ALC_HRTF_ENABLED_SOFT || status == ALC_HRTF_UNSUPPORTED_FORMAT_SOFT;
    }
    if (configuration == QLatin1String("no-hrtf-data.conf")) {
        // No data set anywhere: 1.19 calls that an unsupported format, 1.24 just leaves it off.
        return status == ALC_HRTF_UNSUPPORTED_FORMAT_SOFT || status == ALC_HRTF_DISABLED_SOFT;
    }
    return status == ALC_HRTF_ENABLED_SOFT;
}

} // namespace

class TestHrtfStatus : public QObject
{
    Q_OBJECT

private slots:
    void statusLine_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("hrtf");
        QTest::addColumn<QString>("resampler");
        QTest::newRow("low") << "optLow" << false << "Linear";
        QTest::newRow("medium") << "optMedium" << true << "Linear";
        QTest::newRow("high") << "optHigh" << true << "23rd order Sinc";
    }
    void statusLine()
    {
        QFETCH(QString, option);
        QFETCH(bool, hrtf);
        QFETCH(QString, resampler);
        QCOMPARE(qgetenv("ALSOFT_DRIVERS"), QByteArray("null"));
        const QString configuration = QFileInfo(qEnvironmentVariable("ALSOFT_CONF")).fileName();
        const soundtest::EngineReport engine = soundtest::AskTheEngine(0, hrtf);
        if (hrtf)
            QVERIFY2(AsTheEngineDoes(configuration, engine.hrtfStatus), qPrintable(configuration));
        else
            QCOMPARE(engine.hrtfStatus, ALC_HRTF_DISABLED_SOFT);

        auto record = std::make_shared<RecordedErrors>();
        window::WindowServices services = TestServices(record);
        services.makeRoot = window::WindowServices().makeRoot;
        window::frmMain window(services);
        window.show();
        Control<QRadioButton>(window, qPrintable(option))->click();
        Control<QPushButton>(window, "cmdLoad")->click();
        QVERIFY2(record->errors.empty(),
                 record->errors.empty() ? "" : record->errors[0].Describe().c_str());
        QCOMPARE(Control<QLabel>(window, "lblStatus")->text(),
                 QStringLiteral("Ready\nOutput: the desktop's default output, %1 Hz\n%2\n"
                                "Resampler: %3")
                         .arg(engine.rate)
                         .arg(HrtfLine(engine, hrtf), resampler));
    }
};

QTEST_MAIN(TestHrtfStatus)
#include "tst_hrtf_status.moc"
