// The HRTF data set chosen by name is the one heard: a source on the listener's right reaches
// the left ear later by that set's interaural delay. The tests' own set has a delay no shipped
// set has, so the engine's default set and it are told apart by ear, at both HRTF qualities.
#include "sound_test_support.h"
#include "wide_head_set.h"

#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>

using namespace sound;

namespace {

/// How far the two ears are searched for the same sound: beyond any head's delay.
constexpr double kSearchMs = 1.5;
/// Two frames: the engine rounds its blended delays to whole frames.
constexpr double kDelayToleranceMs = 2 * 1000.0 / soundtest::kRate;
/// The least difference that tells two sets apart here: a quarter of a millisecond, twelve
/// frames, where the shipped sets' delays are near 0.7 ms and the tests' set's 1.17 ms.
constexpr double kClearMarginMs = 0.25;

} // namespace

Q_DECLARE_METATYPE(QualityOptions)

class TestHrtfSetChoice : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;
    std::string defaultSet_;

    /// Renders the start settings (the source at 3 m straight to the right) on a loopback
    /// device with the named set; how much later the left ear hears it, and the set taken.
    base::Status HearAtTheRight(const QualityOptions &quality, const std::string &set,
                                double &delayMs, std::string &taken)
    {
        SoundScene scene;
        soundtest::Heard heard;
        if (base::Status status
            = soundtest::HearTheStart(scene, folder_.path().toStdString(), quality, set, heard);
            !status)
            return status;
        const base::Result<SceneReport> report = scene.Report();
        if (!report)
            return report.error();
        taken = report.value().device.hrtfName;
        // The lag of the right ear behind the left: the near ear leads, so it is negative.
        delayMs = -soundtest::LagMs(heard, soundtest::kRate, kSearchMs);
        return scene.Release();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // Noise correlates only with itself in step: the lag between the ears stands out.
        QVERIFY(soundtest::WriteWav(folder_.filePath(QStringLiteral("blip.wav")).toStdString(),
                                    SF_FORMAT_PCM_16, soundtest::kRate, 1, soundtest::kRate,
                                    soundtest::Noise()));
        // The engine takes the user's sets first: its own choice is asked before there is one.
        const QString dataHome = folder_.filePath(QStringLiteral("data"));
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        defaultSet_ = soundtest::AskTheEngine(soundtest::kRate, true).hrtfSet;
        QVERIFY2(!defaultSet_.empty(), "the engine offers no HRTF data set at 48 kHz");
        const QString failure = soundtest::InstallWideHeadSet(dataHome);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void delayIsTheChosenSets_data()
    {
        QTest::addColumn<QualityOptions>("quality");
        QTest::newRow("Medium") << QualityOptions { false, true, false };
        QTest::newRow("High") << QualityOptions { false, false, true };
    }
    void delayIsTheChosenSets()
    {
        QFETCH(QualityOptions, quality);
        const std::string wideHead = soundtest::kWideHeadSet.toStdString();

        double shippedMs = 0;
        std::string taken;
        base::Status status = HearAtTheRight(quality, defaultSet_, shippedMs, taken);
        QVERIFY2(status, status ? "" : status.error().Describe().c_str());
        QCOMPARE(taken, defaultSet_);

        double wideMs = 0;
        status = HearAtTheRight(quality, wideHead, wideMs, taken);
        QVERIFY2(status, status ? "" : status.error().Describe().c_str());
        QCOMPARE(taken, wideHead);

        qInfo("interaural delay at the right: %.3f ms with %s, %.3f ms with %s (written %.3f ms)",
              shippedMs, defaultSet_.c_str(), wideMs, wideHead.c_str(),
              soundtest::kWideHeadDelayMs);
        QVERIFY2(std::abs(wideMs - soundtest::kWideHeadDelayMs) <= kDelayToleranceMs,
                 qPrintable(QString::number(wideMs)));
        QVERIFY2(std::abs(wideMs - shippedMs) >= kClearMarginMs,
                 qPrintable(QString::number(shippedMs)));
    }
};

QTEST_GUILESS_MAIN(TestHrtfSetChoice)
#include "tst_hrtf_set_choice.moc"
