// The source's elevation: where it is placed in space, and what a real OpenAL Soft loopback
// device makes of it at each quality.
#include "placement.h"
#include "sound_scene.h"
#include "sound_test_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace sound;

namespace {

using soundtest::kRate;

// Frames behind each averaged level below; a render of 1024 frames is thrown away first, so the
// change to a new place is not part of the average.
constexpr int kFrames = 9600;

// Renders the next stretch of the device's output and hands it back, so the order and length of
// calls decide which part of the noise is heard. A failure ends the program through qFatal, since
// QVERIFY cannot return from a function that gives back a value.
soundtest::Heard Listen(DirectSound8 &device, int frames)
{
    soundtest::Heard heard;
    if (const base::Status status = soundtest::Render(device, frames, heard); !status)
        qFatal("%s", status.error().Describe().c_str());
    return heard;
}

/// What both ears hear together, in dB.
double BothEarsDb(const soundtest::Heard &heard)
{
    // Levels in dB cannot be added as they stand: each ear is turned back into a power, the powers
    // are summed and the sum returned to dB. Two ears at -20 dB give 0.01 + 0.01 = 0.02, about -17
    // dB.
    const double left = std::pow(10.0, soundtest::RmsDb(heard.left) / 10);
    const double right = std::pow(10.0, soundtest::RmsDb(heard.right) / 10);
    return 10 * std::log10(left + right);
}

/// The third-octave bands from 125 Hz to 16 kHz: their centres and their levels in dB.
struct Bands
{
    std::vector<double> centres;
    // Runs in step with centres: levels[i] belongs to the band around centres[i].
    std::vector<double> levels;
    // The level of the whole spectrum, measured the same way as the bands, so that a band's change
    // can be set against it.
    double totalDb = 0;
};

/// Both ears' energy between two frequencies, in dB.
double BothEarsBandDb(const soundtest::Heard &heard, double fromHz, double toHz)
{
    // The same sum of powers as in BothEarsDb, taken after each ear has been narrowed to the band.
    const double left = std::pow(10.0, soundtest::BandDb(heard.left, kRate, fromHz, toHz) / 10);
    const double right = std::pow(10.0, soundtest::BandDb(heard.right, kRate, fromHz, toHz) / 10);
    return 10 * std::log10(left + right);
}

// Splits what was heard into 22 bands that touch without overlapping. Two results can be compared
// index by index, since the centres do not depend on the sound.
Bands ThirdOctaves(const soundtest::Heard &heard)
{
    Bands bands;
    // The upper limit is the sample rate itself, beyond the highest frequency samples can carry
    // (half the rate), so nothing is left out of the total.
    bands.totalDb = BothEarsBandDb(heard, 0, kRate);
    // Steps of a third of an octave around 1 kHz: k = -9 gives 1000 / 8 = 125 Hz and k = 12 gives
    // 1000 * 16 = 16 kHz.
    for (int k = -9; k <= 12; ++k) {
        const double centre = 1000 * std::pow(2.0, k / 3.0);
        bands.centres.push_back(centre);
        // The edges lie a sixth of an octave to either side, about 891 and 1122 Hz for the 1 kHz
        // band; the upper edge of one band is the lower edge of the next.
        bands.levels.push_back(BothEarsBandDb(heard, centre / std::pow(2.0, 1 / 6.0),
                                              centre * std::pow(2.0, 1 / 6.0)));
    }
    return bands;
}

// Turns a row's name into the three flags: "Medium" gives false, true, false. The names must match
// exactly, since another spelling sets no flag at all.
QualityOptions Quality(const QString &name)
{
    return { name == "Low", name == "Medium", name == "High" };
}

// The shared rows for tests that run once at each quality. The test fetches the column as
// "quality", and the row carries the same name, so a failure shows which quality it was.
void AddQualities()
{
    QTest::addColumn<QString>("quality");
    for (const char *quality : { "Low", "Medium", "High" })
        QTest::newRow(quality) << quality;
}

} // namespace

// Each test that listens sets up its own scenes through Playing(), on loopback devices, so no test
// inherits another's source position or playback state. What they share is dir_, where
// initTestCase() writes the noise before the first test runs.
class TestElevation : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    /// The window's start settings at a quality, playing white noise; no Doppler shift, so
    /// that two scenes moved differently still play the same samples.
    SceneSettings Settings(const QString &quality) const
    {
        // Built on the test's own folder, where initTestCase() has put the noise file.
        SceneSettings settings = soundtest::StartSettings(dir_.path().toStdString());
        settings.quality = Quality(quality);
        settings.doppler = 0;
        return settings;
    }

    /// A scene set up as Initialise does and playing; ends the test program if it cannot.
    void Playing(SoundScene &scene, const SceneSettings &settings)
    {
        // The scene must be initialised before it can play. A failure ends the program because a
        // QVERIFY in here would return from this helper alone, and the test would go on with a
        // scene that is not playing.
        if (const base::Status status = soundtest::InitialiseOnLoopback(scene, settings); !status)
            qFatal("setup failed: %s", status.error().Describe().c_str());
        if (const base::Status status = scene.BeginPlay(); !status)
            qFatal("%s", status.error().Describe().c_str());
    }

    /// The HRTF data set the scene's device renders with, for the printed figures.
    static QString HrtfSet(const SoundScene &scene)
    {
        // A report that fails and one that names no set read the same here: the text goes into
        // printed lines and decides no test.
        const base::Result<DeviceReport> report = scene.SoundDevice()->GetDeviceReport();
        if (!report || report.value().hrtfName.empty())
            return QStringLiteral("no HRTF");
        return QString::fromStdString(report.value().hrtfName);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // A second of white noise, looping: every band has sound in it.
        const std::string path = dir_.filePath("blip.wav").toStdString();
        // One channel of kRate frames at kRate, which makes the one second.
        QVERIFY(soundtest::WriteWav(path, SF_FORMAT_PCM_16, kRate, 1, kRate,
                                    soundtest::Noise(0.5)));
    }

    void placeInSpace_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("elevation");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        // The elevation splits the distance into a height of 10 * sin 30 = 5 and a share along the
        // plane of 10 * cos 30 = 8.66; the angle then turns that share, and 90 degrees is straight
        // ahead, along +z.
        QTest::newRow("30 up, ahead") << 90 << 10 << 30 << 0.0 << 5.0 << 8.6602540;
        // Angle 0 is to the right, along +x, and a negative elevation goes below the listener: 2 *
        // sin -45 = -1.414.
        QTest::newRow("45 down, right") << 0 << 2 << -45 << 1.4142136 << -1.4142136 << 0.0;
        // The share along the plane is 4 * cos 60 = 2, and 225 degrees turns it to 2 * -0.7071 =
        // -1.414 on both x and z; the height is 4 * sin 60 = 3.464.
        QTest::newRow("60 up, behind and left")
                << 225 << 4 << 60 << -1.4142136 << 3.4641016 << -1.4142136;
        // At 90 degrees the share along the plane is 0, so there is nothing left for the angle to
        // turn.
        QTest::newRow("straight up, whatever the angle") << 123 << 3 << 90 << 0.0 << 3.0 << 0.0;
        QTest::newRow("straight down") << 0 << 7 << -90 << 0.0 << -7.0 << 0.0;
    }
    void placeInSpace()
    {
        QFETCH(int, angle);
        QFETCH(int, distance);
        QFETCH(int, elevation);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        const base::SpacePosition place = base::PlaceSourceInSpace(
                std::int16_t(angle), std::int16_t(distance), std::int16_t(elevation));
        const QString got = QStringLiteral("(%1, %2, %3)").arg(place.x).arg(place.y).arg(place.z);
        // Compared within a tolerance, since the table's roots and sines are rounded to seven
        // decimals.
        QVERIFY2(std::abs(place.x - x) < 1e-5 && std::abs(place.y - y) < 1e-5
                         && std::abs(place.z - z) < 1e-5,
                 qPrintable(got));
        // The full distance from the listener, whatever the elevation.
        QVERIFY2(std::abs(std::hypot(place.x, place.y, place.z) - distance) < 1e-5 * distance,
                 qPrintable(got));
    }

    void levelIsThePlainPlacement()
    {
        // Bit for bit, at every angle and distance the bars can give.
        for (int distance = 1; distance <= 10; ++distance) {
            // Both ends of the circle are included, 0 and 360 degrees, which makes 361 angles at
            // each of the ten distances.
            for (int angle = 0; angle <= 360; ++angle) {
                const base::PlanePosition plain
                        = base::PlaceSource(std::int16_t(angle), std::int16_t(distance));
                const base::SpacePosition level
                        = base::PlaceSourceInSpace(std::int16_t(angle), std::int16_t(distance), 0);
                QCOMPARE(level.x, plain.x);
                QCOMPARE(level.z, plain.z);
                QCOMPARE(level.y, 0.0f);
            }
        }
    }

    // The two scenes must be set up alike and rendered by the same number of frames at every step;
    // otherwise they would be at different points of the noise and the samples could not match.
    void levelSoundsAsThePlainPlacement_data() { AddQualities(); }
    void levelSoundsAsThePlainPlacement()
    {
        // One scene moved with an elevation of 0, one placed as the plane alone places it:
        // the same samples come out of both.
        QFETCH(QString, quality);
        SoundScene raised;
        SoundScene plain;
        Playing(raised, Settings(quality));
        Playing(plain, Settings(quality));
        for (const auto &[angle, distance] :
             { std::pair(0, 3), std::pair(45, 1), std::pair(137, 7), std::pair(270, 10) }) {
            QVERIFY(raised.MoveSource(std::int16_t(angle), std::int16_t(distance), 0).ok());
            const base::PlanePosition place
                    = base::PlaceSource(std::int16_t(angle), std::int16_t(distance));
            QVERIFY(plain.Source3D()->SetPosition(place.x, 0, place.z, DS3D_IMMEDIATE).ok());
            // MoveSource turns the cone along with the source, so the plain scene has to be given
            // the same direction by hand: the position negated, which points back at the listener.
            QVERIFY(plain.Source3D()
                            ->SetConeOrientation(-place.x, 0, -place.z, DS3D_IMMEDIATE)
                            .ok());
            // Place and cone are compared before the sound, so that a difference in the samples
            // below cannot come from different settings of the two sources.
            QCOMPARE(raised.Source3D()->GetPosition().value(),
                     plain.Source3D()->GetPosition().value());
            QCOMPARE(raised.Source3D()->GetConeOrientation().value(),
                     plain.Source3D()->GetConeOrientation().value());
            // No run-in is thrown away here: the change from the previous place is part of what
            // must come out the same.
            const soundtest::Heard a = Listen(*raised.SoundDevice(), 4096);
            const soundtest::Heard b = Listen(*plain.SoundDevice(), 4096);
            QVERIFY(a.left == b.left);
            QVERIFY(a.right == b.right);
            // Two silent scenes would match as well, so the sound must be there to be compared.
            QVERIFY(soundtest::RmsDb(a.right) > -60);
        }
    }

    void overheadBothEarsAlike_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("elevation");
        for (const char *quality : { "Low", "Medium", "High" }) {
            QTest::addRow("%s, straight up", quality) << quality << 90;
            QTest::addRow("%s, straight down", quality) << quality << -90;
        }
    }
    void overheadBothEarsAlike()
    {
        QFETCH(QString, quality);
        QFETCH(int, elevation);
        SoundScene scene;
        Playing(scene, Settings(quality));
        double worst = 0;
        // Eight directions around the circle. Straight up or down they are the same point in
        // space, so none of them may favour an ear.
        for (int angle = 0; angle < 360; angle += 45) {
            QVERIFY(scene.MoveSource(std::int16_t(angle), 3, std::int16_t(elevation)).ok());
            Listen(*scene.SoundDevice(), 1024); // past the gain ramp
            const soundtest::Heard heard = Listen(*scene.SoundDevice(), kFrames);
            // Positive when the left ear is louder.
            const double apart = soundtest::RmsDb(heard.left) - soundtest::RmsDb(heard.right);
            QVERIFY2(
                    std::abs(apart) < 1,
                    qPrintable(QStringLiteral("%1 deg: left - right %2 dB").arg(angle).arg(apart)));
            // Kept for the printed line alone; the limit has already been checked for this angle.
            worst = std::max(worst, std::abs(apart));
        }
        qInfo("%s (%s), %d deg: ears at most %.3f dB apart", qPrintable(quality),
              qPrintable(HrtfSet(scene)), elevation, worst);
    }

    void distanceLawAtAnyElevation_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("elevation");
        QTest::addColumn<int>("rolloff");
        QTest::addColumn<int>("distance");
        QTest::addColumn<double>("expectedDb");
        for (const char *quality : { "Low", "Medium", "High" }) {
            for (const int elevation : { -90, -45, 30, 60, 90 }) {
                // With a reference distance of 1 m the gain is 1 / (1 + rolloff * (distance - 1)).
                // At rolloff 1 that is 1 / distance: -9.54 dB at 3 m and -20 dB at 10 m.
                QTest::addRow("%s, %d deg, 3 m", quality, elevation)
                        << quality << elevation << 1 << 3 << -20 * std::log10(3.0);
                QTest::addRow("%s, %d deg, 10 m", quality, elevation)
                        << quality << elevation << 1 << 10 << -20 * std::log10(10.0);
            }
            // At rolloff 2 and 3 m the divisor is 1 + 2 * (3 - 1) = 5, which gives -13.98 dB.
            QTest::addRow("%s, 45 deg, 3 m, rolloff 2", quality)
                    << quality << 45 << 2 << 3 << -20 * std::log10(5.0);
        }
    }
    void distanceLawAtAnyElevation()
    {
        // Against the same direction at 1 m, the reference distance: the law's distance is the
        // full one, not its share along the plane.
        QFETCH(QString, quality);
        QFETCH(int, elevation);
        QFETCH(int, rolloff);
        QFETCH(int, distance);
        QFETCH(double, expectedDb);
        SoundScene scene;
        Playing(scene, Settings(quality));
        QVERIFY(scene.SetRolloffFactor(std::int16_t(rolloff)).ok());
        // Moves the source along one fixed direction, lets the change pass and measures both ears
        // together. Since angle and elevation stay the same, what the direction itself does to the
        // level drops out of the difference between two calls.
        const auto level = [&](int metres) {
            if (!scene.MoveSource(30, std::int16_t(metres), std::int16_t(elevation)).ok())
                qFatal("MoveSource failed");
            Listen(*scene.SoundDevice(), 1024);
            return BothEarsDb(Listen(*scene.SoundDevice(), kFrames));
        };
        // The reference is measured first, which leaves the source at the row's distance for the
        // position check below.
        const double near = level(1);
        const double far = level(distance);
        const Vector3 position = scene.Source3D()->GetPosition().value();
        QVERIFY(std::abs(std::hypot(position.x, position.y, position.z) - distance) < 1e-5);
        // The two levels come from different stretches of the noise, so they are held to 0.2 dB
        // and not to an exact figure.
        QVERIFY2(std::abs(far - near - expectedDb) < 0.2, QByteArray::number(far - near));
    }

    void coneAndVelocityOffThePlane()
    {
        SoundScene scene;
        Playing(scene, Settings("Medium"));
        // The bars count in tenths: 15, 1, 1 is read back as 1.5, 0.1, 0.1. It is set before the
        // move, so a move that touched the velocity would show.
        QVERIFY(scene.SetSourceVelocity(15, 1, 1).ok());
        QVERIFY(scene.MoveSource(90, 10, 30).ok());
        const Vector3 position = scene.Source3D()->GetPosition().value();
        QVERIFY(std::abs(position.y - 5) < 1e-5 && std::abs(position.z - 8.660254f) < 1e-5);
        // The cone still points from the source straight at the listener, height and all.
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(),
                 (Vector3 { -position.x, -position.y, -position.z }));
        // The velocity stays as the bars set it.
        QCOMPARE(scene.Source3D()->GetVelocity().value(), (Vector3 { 1.5f, 0.1f, 0.1f }));
    }

    void setupPlacesTheHeight()
    {
        // No MoveSource here: the height has to reach the source and its cone through the settings
        // alone, when the scene is set up.
        SceneSettings settings = Settings("Low");
        settings.angle = 90;
        settings.distance = 10;
        settings.elevation = -45;
        SoundScene scene;
        Playing(scene, settings);
        // The expected place comes from the function that placeInSpace() checks against worked
        // figures, so this test is about the setup using it.
        const base::SpacePosition place = base::PlaceSourceInSpace(90, 10, -45);
        QCOMPARE(scene.Source3D()->GetPosition().value(), (Vector3 { place.x, place.y, place.z }));
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(),
                 (Vector3 { -place.x, -place.y, -place.z }));
    }

    void raisingInFrontColoursTheSound_data() { AddQualities(); }
    void raisingInFrontColoursTheSound()
    {
        // Two scenes playing the same samples, one level in front, one raised 45 degrees: the
        // change of each third-octave band against the change of the whole sound.
        QFETCH(QString, quality);
        SceneSettings settings = Settings(quality);
        settings.angle = 90;
        SoundScene level;
        SoundScene raised;
        Playing(level, settings);
        // Changed after the level scene is set up, so the two scenes differ in elevation and in
        // nothing else.
        settings.elevation = 45;
        Playing(raised, settings);
        // Both scenes skip the same number of frames, so the bands below are measured over the
        // same samples of noise.
        Listen(*level.SoundDevice(), 1024);
        Listen(*raised.SoundDevice(), 1024);
        // A longer stretch than for the plain levels: the lowest band is about 29 Hz wide, and its
        // level settles slowly with noise.
        const Bands before = ThirdOctaves(Listen(*level.SoundDevice(), 8 * 4096));
        const Bands after = ThirdOctaves(Listen(*raised.SoundDevice(), 8 * 4096));
        const double overall = after.totalDb - before.totalDb;
        double widestAbove4k = 0;
        double widestAnywhere = 0;
        QString figures;
        for (std::size_t i = 0; i < before.centres.size(); ++i) {
            // What is left of a band's change once the change of the whole sound is taken off: a
            // band up 5 dB while the whole is up 2 dB has moved 3 dB against the others.
            const double balance = after.levels[i] - before.levels[i] - overall;
            figures += QStringLiteral(" %1:%2")
                               .arg(before.centres[i], 0, 'f', 0)
                               .arg(balance, 0, 'f', 2);
            widestAnywhere = std::max(widestAnywhere, std::abs(balance));
            // The band centred on 4 kHz itself counts, as k = 6 gives exactly 4000.
            if (before.centres[i] >= 4000)
                widestAbove4k = std::max(widestAbove4k, std::abs(balance));
        }
        // Printed before the checks, so the figures are there whether the row passes or fails.
        qInfo("%s (%s): 0 to 45 deg up in front, whole sound %.2f dB; largest band change above "
              "4 kHz %.2f dB, anywhere %.2f dB; per band (Hz:dB)%s",
              qPrintable(quality), qPrintable(HrtfSet(level)), overall, widestAbove4k,
              widestAnywhere, qPrintable(figures));
        if (quality == "Low") {
            // Panning only scales the sound: no band moves against the others.
            QVERIFY2(widestAnywhere <= 0.5, qPrintable(figures));
        } else {
            // Medium and High both come here. HRTF must be in use, as it is what should make a
            // raised source sound different and not merely louder or softer.
            QVERIFY(level.SoundDevice()->HrtfEnabled());
            QVERIFY2(widestAbove4k >= 3, qPrintable(figures));
        }
    }
};

// A main without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestElevation)
#include "tst_elevation.moc"
