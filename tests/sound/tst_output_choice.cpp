// Choosing the output device and the HRTF data set by name, through setup on the real engine:
// what it lists, a named output, a set of the user's own in the data folder, the interaural
// delay each set gives, and the names it does not know.
#include "own_hrtf_set.h"
#include "sound_test_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>

using namespace sound;

namespace {

const std::string kOwnSet = soundtest::kOwnHrtfSet.toStdString();

} // namespace

Q_DECLARE_METATYPE(base::ErrorKind)

class TestOutputChoice : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;
    std::string noise_;

    /// Builds the scene at the start settings (source at 3 m to the right) on a loopback
    /// device, plays it and listens.
    base::Status Hear(const QualityOptions &quality, const std::string &hrtf, SoundScene &scene,
                      soundtest::Heard &heard)
    {
        return soundtest::HearTheStart(scene, folder_.path().toStdString(), quality, hrtf, heard);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // Noise correlates sharply: the lag between the ears stands out.
        noise_ = folder_.filePath(QStringLiteral("blip.wav")).toStdString();
        QVERIFY(soundtest::WriteWav(noise_, SF_FORMAT_PCM_16, soundtest::kRate, 1, soundtest::kRate,
                                    soundtest::Noise()));
        const QString source = soundtest::InstallOwnHrtfSet(folder_.filePath("data"));
        QVERIFY2(!source.isEmpty(), "no HRTF data set to copy in /usr/share/openal/hrtf");
        qputenv("XDG_DATA_HOME", folder_.filePath(QStringLiteral("data")).toLocal8Bit());
        qInfo("the user's set is a copy of %s", qPrintable(source));
    }

    void listsWhatTheEngineOffers()
    {
        // The null backend has one output.
        const base::Result<std::vector<std::string>> devices = ListOutputDevices();
        QVERIFY(devices);
        QCOMPARE(devices.value(), std::vector<std::string> { "No Output" });

        const base::Result<std::vector<std::string>> sets = ListHrtfDataSets();
        QVERIFY2(sets, sets ? "" : sets.error().Describe().c_str());
        QVERIFY(sets.value().size() >= 2);
        // The user's sets come before the system's.
        QCOMPARE(sets.value().front(), kOwnSet);
        for (const std::string &name : sets.value())
            qInfo("HRTF data set: %s", name.c_str());
    }

    void namedOutput()
    {
        const std::shared_ptr<DirectX8> root = DirectX8::Create();
        base::Result<std::shared_ptr<DirectSound8>> device = root->DirectSoundCreate("No Output");
        QVERIFY2(device, device ? "" : device.error().Describe().c_str());
        const base::Result<DeviceReport> report = device.value()->GetDeviceReport();
        QVERIFY(report);
        QCOMPARE(report.value().name, std::string("No Output"));
        QCOMPARE(report.value().asked.device, std::string("No Output"));
    }

    void unknownNames_data()
    {
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("hrtf");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("reason");
        // The kind tells the window what it can do instead: the default output, the engine's
        // own data set, or nothing.
        QTest::addColumn<base::ErrorKind>("kind");
        QTest::newRow("an output that has gone")
                << false << "USB headset" << "" << "DirectSoundCreate"
                << QStringList { "\"USB headset\" could not be opened" } << base::ErrorKind::Gone;
        QTest::newRow("a set the engine does not offer")
                << true << "" << "Nobody's head" << "ChooseHrtfDataSet"
                << QStringList { "\"Nobody's head\" is not among",
                                 "\"" + QString::fromStdString(kOwnSet) + "\"" }
                << base::ErrorKind::Refused;
        QTest::newRow("a named output on a root that renders into memory")
                << true << "No Output" << "" << "DirectSoundCreate"
                << QStringList { "only the default device" } << base::ErrorKind::Failed;
    }
    void unknownNames()
    {
        QFETCH(bool, loopback);
        QFETCH(QString, device);
        QFETCH(QString, hrtf);
        QFETCH(QString, call);
        QFETCH(QStringList, reason);
        QFETCH(base::ErrorKind, kind);
        SceneSettings settings = soundtest::StartSettings(folder_.path().toStdString());
        settings.output = { device.toStdString(), hrtf.toStdString() };
        SoundScene scene;
        const base::Status status = InitialiseDirectSound(scene, settings, [loopback] {
            return loopback ? DirectX8::CreateLoopback() : DirectX8::Create();
        });
        QVERIFY(!status);
        QCOMPARE(QString::fromStdString(status.error().call), call);
        for (const QString &part : reason)
            QVERIFY2(QString::fromStdString(status.error().reason).contains(part),
                     status.error().reason.c_str());
        QCOMPARE(status.error().kind, kind);
        // Nothing was loaded on a device that could not be set up.
        QVERIFY(!scene.SourceBuffer());
    }

    void interauralDelay_data()
    {
        QTest::addColumn<QString>("set");
        const base::Result<std::vector<std::string>> sets = ListHrtfDataSets();
        QVERIFY(sets);
        QTest::newRow("the engine's choice") << QString();
        for (const std::string &name : sets.value())
            QTest::newRow(name.c_str()) << QString::fromStdString(name);
    }
    void interauralDelay()
    {
        QFETCH(QString, set);
        SoundScene low;
        soundtest::Heard panned;
        QVERIFY(Hear({ true, false, false }, set.toStdString(), low, panned));
        // Panning alone gives both ears the same moment.
        QVERIFY(std::abs(soundtest::LagMs(panned, soundtest::kRate, 2)) < 0.05);

        SoundScene medium;
        soundtest::Heard heard;
        QVERIFY(Hear({ false, true, false }, set.toStdString(), medium, heard));
        const base::Result<SceneReport> report = medium.Report();
        QVERIFY(report);
        const DeviceReport &device = report.value().device;
        QCOMPARE(device.asked.hrtf, set.toStdString());
        QCOMPARE(device.hrtf, HrtfStatus::Enabled);
        if (!set.isEmpty() && device.hrtfName != set.toStdString()) {
            // The engine may take another set for one it cannot use at the device's rate.
            qInfo("%s at %d Hz: refused, %s taken instead", qPrintable(set), device.sampleRate,
                  device.hrtfName.c_str());
            QVERIFY(set.contains("44100"));
            return;
        }
        // The source is on the right: the right ear hears it first.
        const double lag = soundtest::LagMs(heard, soundtest::kRate, 2);
        qInfo("%s: interaural delay %.3f ms at 90 degrees", device.hrtfName.c_str(), -lag);
        QVERIFY2(lag < -0.3, qPrintable(QString::number(lag)));
    }
};

QTEST_GUILESS_MAIN(TestOutputChoice)
#include "tst_output_choice.moc"
