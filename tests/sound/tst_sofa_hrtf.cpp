// A SOFA file's head heard through the engine: made into a data set in the cache folder, which
// the program's engine settings have the engine search, chosen by its name, and rendered on a
// loopback device. A source at the right reaches the left ear later and softer by the file's
// own delay and level difference, at 44.1 and 48 kHz, which the engine's own set does not give;
// a raised source sounds as the file's filters for its height make it sound.
#include "engine_settings.h"
#include "hrtf_data_set.h"
#include "output_choice.h"
#include "sofa_model_head.h"
#include "sound_test_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

using namespace sound;
namespace head = soundtest::model_head;

namespace {

constexpr double kSearchMs = 1.5;
constexpr double kLevelToleranceDb = 1.0;
constexpr int kListenFrames = 24000;

/// The mean power of the file's filter for a height over a band, in dB: a click and its echo.
double FilterBandDb(double elevation, int rate, double fromHz, double toHz)
{
    const double weight = head::EchoWeight(elevation);
    double sum = 0;
    int count = 0;
    for (double f = fromHz; f < toHz; f += 10) {
        const double w = 2 * std::numbers::pi * f / rate;
        sum += std::norm(1.0 + weight * std::polar(1.0, -w * head::kEchoFrames));
        ++count;
    }
    return 10 * std::log10(sum / count);
}

} // namespace

class TestSofaHrtf : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;

    std::string noise(int rate) const
    {
        return folder_.filePath(QStringLiteral("noise-%1.wav").arg(rate)).toStdString();
    }

    /// What a listener hears of a source at position on a device at rate rendering through the
    /// named set ("": the engine's).
    base::Status hear(int rate, const std::string &set, sound::Vector3 position,
                      soundtest::Heard &heard)
    {
        soundtest::LoopbackScene scene;
        scene.rate = rate;
        scene.hrtfSet = set;
        if (base::Status built = scene.Build(noise(rate), DS3DALG_HRTF_FULL); !built)
            return built;
        if (!scene.device->HrtfEnabled())
            return base::Error { "HrtfEnabled", "the engine renders without HRTF" };
        if (base::Status placed
            = scene.source->SetPosition(position.x, position.y, position.z, DS3D_IMMEDIATE);
            !placed)
            return placed;
        return scene.Listen(kListenFrames, heard);
    }

    /// The delay and level difference of the far (left) ear for a source 3 m to the right.
    base::Status atTheRight(int rate, const std::string &set, double &delayMs, double &levelDb)
    {
        soundtest::Heard heard;
        if (base::Status status = hear(rate, set, { 3, 0, 0 }, heard); !status)
            return status;
        // The right ear leads: the lag of the right behind the left is negative.
        delayMs = -soundtest::LagMs(heard, rate, kSearchMs);
        levelDb = soundtest::RmsDb(heard.right) - soundtest::RmsDb(heard.left);
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        for (const int rate : { 44100, 48000 })
            QVERIFY(soundtest::WriteWav(noise(rate), SF_FORMAT_PCM_16, rate, 1, rate,
                                        soundtest::Noise()));
        // No set of the user's; the cache in the test's folder, searched as the program has it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder_.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder_.filePath(QStringLiteral("cache"))));
        const base::Status layered = LayerEngineSettings();
        QVERIFY2(layered, layered ? "" : layered.error().Describe().c_str());
    }

    void heardAtTheSide_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("44.1 kHz") << 44100;
        QTest::newRow("48 kHz") << 48000;
    }
    void heardAtTheSide()
    {
        QFETCH(int, rate);
        const std::string engineSet = soundtest::AskTheEngine(rate, true).hrtfSet;
        QVERIFY2(!engineSet.empty(), "the engine offers no HRTF data set at this rate");

        const base::Result<MadeHrtfSet> made
                = MakeHrtfDataSet(VIRELDA_SOFA_DIR "/model-head.sofa", rate);
        QVERIFY2(made, made ? "" : made.error().Describe().c_str());
        const base::Result<std::vector<std::string>> offered = ListHrtfDataSets();
        QVERIFY2(offered, offered ? "" : offered.error().Describe().c_str());
        QVERIFY2(std::find(offered.value().begin(), offered.value().end(), made.value().name)
                         != offered.value().end(),
                 made.value().name.c_str());
        // Its folder is searched after the others: the engine still chooses its own.
        QCOMPARE(soundtest::AskTheEngine(rate, true).hrtfSet, engineSet);

        double delayMs = 0;
        double levelDb = 0;
        base::Status status = atTheRight(rate, made.value().name, delayMs, levelDb);
        QVERIFY2(status, status ? "" : status.error().Describe().c_str());
        double engineDelayMs = 0;
        double engineLevelDb = 0;
        status = atTheRight(rate, engineSet, engineDelayMs, engineLevelDb);
        QVERIFY2(status, status ? "" : status.error().Describe().c_str());
        qInfo("at the right, %d Hz: %.3f ms and %.2f dB with the file's set (the file: %.3f ms, "
              "%.2f dB), %.3f ms and %.2f dB with %s",
              rate, delayMs, levelDb, head::kDelayMs, head::kLevelDifferenceDb, engineDelayMs,
              engineLevelDb, engineSet.c_str());

        const double frameMs = 1000.0 / rate;
        QVERIFY2(std::abs(delayMs - head::kDelayMs) <= frameMs,
                 qPrintable(QString::number(delayMs)));
        QVERIFY2(std::abs(levelDb - head::kLevelDifferenceDb) <= kLevelToleranceDb,
                 qPrintable(QString::number(levelDb)));
        // Told apart from the engine's own set by ear.
        QVERIFY(std::abs(engineDelayMs - head::kDelayMs) > 2 * frameMs);
        QVERIFY(std::abs(engineLevelDb - head::kLevelDifferenceDb) > kLevelToleranceDb);
    }

    void heightAsTheFileHasIt_data()
    {
        QTest::addColumn<int>("elevation");
        QTest::newRow("raised 45 degrees: brighter") << 45;
        QTest::newRow("lowered 30 degrees: duller") << -30;
    }
    void heightAsTheFileHasIt()
    {
        QFETCH(int, elevation);
        constexpr int kRate = 48000;
        const base::Result<MadeHrtfSet> made
                = MakeHrtfDataSet(VIRELDA_SOFA_DIR "/model-head.sofa", kRate);
        QVERIFY2(made, made ? "" : made.error().Describe().c_str());
        const double radians = elevation * std::numbers::pi / 180;
        soundtest::Heard level;
        soundtest::Heard moved;
        base::Status status = hear(kRate, made.value().name, { 0, 0, 3 }, level);
        QVERIFY2(status, status ? "" : status.error().Describe().c_str());
        status = hear(kRate, made.value().name,
                      { 0, float(3 * std::sin(radians)), float(3 * std::cos(radians)) }, moved);
        QVERIFY2(status, status ? "" : status.error().Describe().c_str());

        for (const auto &[from, to] :
             { std::pair { 4000.0, 8000.0 }, std::pair { 8000.0, 16000.0 } }) {
            const double heard = soundtest::BandDb(moved.left, kRate, from, to)
                    - soundtest::BandDb(level.left, kRate, from, to);
            const double filters
                    = FilterBandDb(elevation, kRate, from, to) - FilterBandDb(0, kRate, from, to);
            qInfo("%d degrees, %.0f to %.0f Hz: %+.2f dB heard, %+.2f dB in the file's filters",
                  elevation, from, to, heard, filters);
            QVERIFY2(std::abs(heard - filters) <= kLevelToleranceDb,
                     qPrintable(QString::number(heard)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSofaHrtf)
#include "tst_sofa_hrtf.moc"
