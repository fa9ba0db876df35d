// The status line's texts for each engine report.
#include "status_line.h"

#include <QFont>
#include <QFontMetrics>
#include <QTest>

using sound::HrtfStatus;
using namespace window;

// Checks the text that StatusText and HrtfText make from an engine report, with plain structs in
// place of a running engine. Qt Test passes table cells as QVariant, so the three sound types are
// declared as metatypes, ahead of the tables that use them as columns. Rows start from an empty
// report, which stands for the state before setup, or from Built, and change the fields that
// matter to them. The later tests add the chosen output and the sound file to the same call and
// check which lines appear, and in what order.
Q_DECLARE_METATYPE(HrtfStatus)
Q_DECLARE_METATYPE(sound::SceneReport)
Q_DECLARE_METATYPE(sound::OutputChoice)

namespace {

// Gives a report of a scene that is set up, with HRTF asked for and on. The device is filled by
// position, so the values must follow the order of the fields in its struct. What was asked for by
// name is not set here; rows that need it fill in device.asked themselves.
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
        // With HRTF disabled, the requested flag picks the reason: false means the quality did not
        // ask for it, true means no data set could be used.
        QTest::newRow("Low: not requested") << HrtfStatus::Disabled << false << ""
                                            << "HRTF off: not requested at Low quality";
        QTest::newRow("requested, no data set") << HrtfStatus::Disabled << true << ""
                                                << "HRTF off: no HRTF data set could be used";
        QTest::newRow("denied by the configuration")
                << HrtfStatus::Denied << true << ""
                << "HRTF off: denied by the OpenAL Soft configuration";
        // The status decides between on and off, not the request: here nothing was requested and
        // the text still says on.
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
        // An unbuilt report gives this one line, and the chosen quality is not compared with
        // anything.
        QTest::newRow("before setup, whatever is chosen")
                << sound::SceneReport {} << "DS3DALG_HRTF_FULL"
                << "Not initialised";
        QTest::newRow("ready as built")
                << Built(false, "DS3DALG_HRTF_LIGHT") << "DS3DALG_HRTF_LIGHT"
                << "Ready\nOutput: Null Output, 48000 Hz\nHRTF on (default-48000)\n"
                   "Resampler: Linear";
        // The closing line appears because the chosen quality differs from the report's
        // algorithm3D; in the row above they are equal and it is absent.
        QTest::newRow("playing, another quality chosen")
                << Built(true, "DS3DALG_HRTF_LIGHT") << "DS3DALG_NO_VIRTUALIZATION"
                << "Playing\nOutput: Null Output, 48000 Hz\nHRTF on (default-48000)\n"
                   "Resampler: Linear\nThe new quality applies at the next Initialise.";
        sound::SceneReport unknownRate = Built(false, "DS3DALG_HRTF_LIGHT");
        // A rate of 0 counts as unknown and drops the ", 48000 Hz" part, while an empty resampler
        // name drops its whole line.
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

    // The output device and HRTF data set chosen by name, against what the scene asked for.
    void outputChoice_data()
    {
        QTest::addColumn<sound::SceneReport>("report");
        QTest::addColumn<sound::OutputChoice>("chosen");
        QTest::addColumn<QString>("text");
        const sound::OutputChoice headphones { "Headphones", "My head" };
        // Before setup each choice made by name adds its own line, device first; the next row
        // leaves the device empty and loses that line.
        QTest::newRow("before setup, both chosen")
                << sound::SceneReport {} << headphones
                << "Not initialised\nInitialise opens Headphones\n"
                   "Initialise asks for the HRTF data set My head";
        QTest::newRow("before setup, only the set")
                << sound::SceneReport {} << sound::OutputChoice { "", "My head" }
                << "Not initialised\nInitialise asks for the HRTF data set My head";

        sound::SceneReport asBuilt = Built(false, "DS3DALG_HRTF_LIGHT");
        asBuilt.device.name = "Headphones";
        asBuilt.device.hrtfName = "My head";
        // What was asked for equals what is chosen below, so no line about the next Initialise is
        // expected.
        asBuilt.device.asked = headphones;
        QTest::newRow("built as chosen")
                << asBuilt << headphones
                << "Ready\nOutput: Headphones, 48000 Hz\nHRTF on (My head)\nResampler: Linear";
        // The server may have taken the sound elsewhere since the name was read.
        sound::SceneReport onDefault = Built(false, "DS3DALG_HRTF_LIGHT");
        // The device's name is still "Null Output" in this report, but with this flag set the text
        // must not show it.
        onDefault.device.defaultMayMove = true;
        QTest::newRow("the desktop's default output")
                << onDefault << sound::OutputChoice {}
                << "Ready\nOutput: the desktop's default output, 48000 Hz\n"
                   "HRTF on (default-48000)\nResampler: Linear";

        sound::SceneReport refused = Built(false, "DS3DALG_HRTF_LIGHT");
        // The set asked for differs from the one in use, default-48000, which is how a refusal
        // shows; the text then names both, with the device's rate as the reason.
        refused.device.asked.hrtf = "default-44100";
        QTest::newRow("a set refused at the device's rate")
                << refused << sound::OutputChoice { "", "default-44100" }
                << "Ready\nOutput: Null Output, 48000 Hz\n"
                   "HRTF on (default-48000): default-44100 refused, not made for 48000 Hz\n"
                   "Resampler: Linear";
        sound::SceneReport low = Built(false, "DS3DALG_NO_VIRTUALIZATION");
        low.device.hrtf = HrtfStatus::Disabled;
        low.device.hrtfRequested = false;
        low.device.hrtfName.clear();
        // The set asked for is not in use here either, but HRTF was not requested at all, so the
        // text gives that reason and reports no refusal.
        low.device.asked.hrtf = "My head";
        QTest::newRow("a set asked for, at Low")
                << low << sound::OutputChoice { "", "My head" }
                << "Ready\nOutput: Null Output, 48000 Hz\nHRTF off: not requested at Low quality\n"
                   "Resampler: Linear";
        // Device, data set and quality all differ from the built scene, yet a single closing line
        // is expected, the one about the quality.
        QTest::newRow("everything chosen anew")
                << asBuilt << sound::OutputChoice {}
                << "Ready\nOutput: Headphones, 48000 Hz\n"
                   "HRTF on (My head)\nResampler: Linear\n"
                   "The new quality applies at the next Initialise.";
    }
    void outputChoice()
    {
        QFETCH(sound::SceneReport, report);
        QFETCH(sound::OutputChoice, chosen);
        QFETCH(QString, text);
        // The quality as built, but in the last row.
        const std::string quality = QTest::currentDataTag() == QByteArray("everything chosen anew")
                ? "DS3DALG_HRTF_FULL"
                : report.algorithm3D;
        QCOMPARE(StatusText(report, quality, chosen), text);
    }

    // The user's sound file under the report: chosen for the next Initialise, or loaded.
    void soundFile_data()
    {
        QTest::addColumn<bool>("built");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("line");
        // An empty path stands for blip.wav, both as the choice and as the file loaded.
        QTest::newRow("blip.wav goes without saying") << true << "" << "" << "";
        QTest::newRow("chosen before setup") << false << "/music/mine.wav" << ""
                                             << "Initialise loads mine.wav";
        QTest::newRow("chosen after blip.wav was loaded")
                << true << "/music/mine.wav" << "" << "Initialise loads mine.wav";
        QTest::newRow("another chosen after one was loaded")
                << true << "/music/new.flac" << "/music/old.flac" << "Initialise loads new.flac";
        // "Sound:" needs a built scene and a chosen path equal to the loaded one. Texts show the
        // file name without its folder.
        QTest::newRow("the one loaded") << true << "/music/mine.wav" << "/music/mine.wav"
                                        << "Sound: mine.wav";
        // Same paths as the row before, but with no scene the loaded path no longer counts and the
        // file has to be loaded again.
        QTest::newRow("the one loaded, once the scene is gone")
                << false << "/music/mine.wav" << "/music/mine.wav" << "Initialise loads mine.wav";
        // Returning to blip.wav is worth a line while a scene still holds another file; without a
        // scene, as in the next row, it is the default again and goes unmentioned.
        QTest::newRow("blip.wav again after another was loaded")
                << true << "" << "/opt/virelda/noise.wav" << "Initialise loads blip.wav";
        QTest::newRow("blip.wav again, once the scene is gone")
                << false << "" << "/opt/virelda/noise.wav" << "";
    }
    void soundFile()
    {
        QFETCH(bool, built);
        QFETCH(QString, chosen);
        QFETCH(QString, loaded);
        QFETCH(QString, line);
        const sound::SceneReport report
                = built ? Built(false, "DS3DALG_HRTF_LIGHT") : sound::SceneReport {};
        // The text without file arguments is the baseline, so the rows check just what the file
        // adds: nothing, or one more line at the end.
        const QString above = StatusText(report, "DS3DALG_HRTF_LIGHT");
        const QString text = StatusText(report, "DS3DALG_HRTF_LIGHT", {}, { chosen, loaded },
                                        QFontMetrics(QFont()), 1000);
        QCOMPARE(text, line.isEmpty() ? above : above + u'\n' + line);
    }

    void longFileNameIsElidedInTheMiddle()
    {
        const QFontMetrics metrics { QFont() };
        const QString name = QStringLiteral("the-beginning-of-a-long-name-and-its-end.wav");
        // Half the width of the full line, measured with the same metrics that are passed in, so
        // the name has to be shortened whatever font the machine has.
        const int width = metrics.horizontalAdvance(QStringLiteral("Initialise loads ") + name) / 2;
        const QString text = StatusText({}, "DS3DALG_HRTF_LIGHT", {}, { "/music/" + name, {} },
                                        metrics, width);
        // The file's line comes last, so section -1 picks it out from under "Not initialised".
        const QString line = text.section(u'\n', -1);
        QVERIFY2(line.startsWith(QStringLiteral("Initialise loads the-")), qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral(".wav")), qPrintable(line));
        QVERIFY2(line.contains(QChar(0x2026)), qPrintable(line));
        // The limit covers the whole line, the words before the name included, and not the name
        // alone.
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    }
};

// Measuring the file's name takes fonts, so a GUI application.
QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"
