// The status line on a real output device (OpenAL Soft's "No Output"), whose HRTF the
// engine's configuration decides: run once as it comes and once with a configuration file,
// given through ALSOFT_CONF, that refuses HRTF.
#include "window_fixture.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class TestHrtfStatus : public QObject
{
    Q_OBJECT

private slots:
    void statusLine_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("hrtf");
        QTest::addColumn<QString>("resampler");
        if (qEnvironmentVariable("ALSOFT_CONF").endsWith(QStringLiteral("hrtf-off.conf"))) {
            const QString denied
                    = QStringLiteral("HRTF off: denied by the OpenAL Soft configuration");
            QTest::newRow("low: not asked for, so not refused")
                    << "optLow"
                    << "HRTF off: not requested at Low quality"
                    << "Linear";
            QTest::newRow("medium, refused") << "optMedium" << denied << "Linear";
            QTest::newRow("high, refused") << "optHigh" << denied << "23rd order Sinc";
        } else {
            QTest::newRow("low") << "optLow"
                                 << "HRTF off: not requested at Low quality"
                                 << "Linear";
            QTest::newRow("medium, requested and on") << "optMedium"
                                                      << "HRTF on (default-44100)"
                                                      << "Linear";
            QTest::newRow("high, requested and on") << "optHigh"
                                                    << "HRTF on (default-44100)"
                                                    << "23rd order Sinc";
        }
    }
    void statusLine()
    {
        QFETCH(QString, option);
        QFETCH(QString, hrtf);
        QFETCH(QString, resampler);
        QCOMPARE(qgetenv("ALSOFT_DRIVERS"), QByteArray("null"));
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
                 "Ready\nOutput: No Output, 44100 Hz\n" + hrtf + "\nResampler: " + resampler);
    }
};

QTEST_MAIN(TestHrtfStatus)
#include "tst_hrtf_status.moc"
