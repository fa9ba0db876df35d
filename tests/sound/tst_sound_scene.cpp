// The sound scene on a real OpenAL Soft loopback device: setup, playback, shutdown, live controls.
#include "placement.h"
#include "sound_scene.h"
#include "sound_test_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <functional>

using namespace sound;

namespace {

using soundtest::kRate;

// Hands back a maker instead of a device: the scene calls it when setup needs a root. The loopback
// renders only when a test asks, so no sound card is involved, and its rate is the one the test
// tone is written at.
RootMaker Loopback()
{
    return [] { return DirectX8::CreateLoopback(kRate); };
}

// The error may be read only from a failed status, hence the test before it. The same text serves
// for success, so a message can be built from either outcome.
std::string Describe(const base::Status &status)
{
    return status ? "ok" : status.error().Describe();
}

constexpr double kSilence = -200; // dB: exactly nothing, up to the measure's own floor

// Renders the next frames and returns both ears apart; calls follow one another in the device's
// time, so a first short call can be used to skip a transition. A failed render aborts the
// program, because QVERIFY returns without a value and cannot be used in a function that has one.
soundtest::Heard Listen(DirectSound8 &device, int frames)
{
    soundtest::Heard heard;
    const base::Status status = soundtest::Render(device, frames, heard);
    if (!status)
        qFatal("%s", status.error().Describe().c_str());
    return heard;
}

/// What is heard after a stop, once the engine's declicking fade is over.
soundtest::Heard ListenAfterStop(DirectSound8 &device, int frames)
{
    soundtest::Heard heard;
    const base::Status status = soundtest::RenderAfterStop(device, frames, heard);
    if (!status)
        qFatal("%s", status.error().Describe().c_str());
    return heard;
}

} // namespace

// Runs the scene's setup, playback and shutdown against a loopback device and reads the results
// back from the sound objects or from the rendered audio. Tests that count live objects rely on no
// scene of another test being alive, so a scene must stay local to its test.
class TestSoundScene : public QObject
{
    Q_OBJECT

private:
    // One folder tree for the whole run, removed with the object. Tests share it, so each needs
    // folder names of its own: a blip.wav left by one would otherwise be found by another.
    QTemporaryDir dir_;
    // Set anew by init() before each test and each data row, so a test may change it freely
    // without affecting the next.
    SceneSettings settings_;

    /// A folder holding blip.wav: a looping 1 kHz tone with the given channel count.
    std::string FolderWithTone(const QString &name, int channels)
    {
        // The folder has to exist before the file is written, and mkpath also succeeds when it is
        // already there. At 1000 Hz, half a second holds 500 whole periods.
        const QString folder = dir_.filePath(name);
        QDir().mkpath(folder);
        const std::string path = (folder + "/blip.wav").toStdString();
        // Half a second of 1 kHz: whole periods, so the loop is seamless.
        if (!soundtest::WriteWav(path, SF_FORMAT_PCM_16, kRate, channels, kRate / 2,
                                 soundtest::Sine(1000, kRate)))
            qFatal("cannot write %s", path.c_str());
        return folder.toStdString();
    }

    // Returns the bare status, for tests that expect a failure and look into its error; tests that
    // need a working scene go through Initialise, which also prints the reason.
    base::Status Run(SoundScene &scene)
    {
        return InitialiseDirectSound(scene, settings_, Loopback());
    }

    /// Sets the scene up, telling why it failed; the caller's QVERIFY ends its test there, so
    /// a failed setup fails one test instead of crashing on the handles it left empty.
    [[nodiscard]] bool Initialise(SoundScene &scene)
    {
        const base::Status status = Run(scene);
        if (!status)
            qWarning("setup failed: %s", Describe(status).c_str());
        return status.ok();
    }

private slots:
    // Runs once, before the first test; a failure here keeps the others from running. The returned
    // paths are not needed, since init() and the stereo test build them again from dir_.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        FolderWithTone("mono", 1);
        FolderWithTone("stereo", 2);
    }

    // QtTest calls this before each test function and each data row. The mono tone is the default;
    // tests about other files replace the settings afterwards.
    void init() { settings_ = soundtest::StartSettings(dir_.filePath("mono").toStdString()); }

    // Angle 0 lies on +x and 90 on +z, so x is distance times cosine and z distance times sine.
    // The tiny values are what a rounded pi leaves, about 1.217e-8 for each quarter turn: 90
    // degrees at 10 m gives 1.217e-7, 180 degrees at 10 m 2.434e-7, and 270 degrees at 1 m
    // -3.65e-8.
    void placeSource_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("distance");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("z");
        QTest::newRow("start: right of the listener") << 0 << 3 << 3.0f << 0.0f;
        QTest::newRow("ahead, far") << 90 << 10 << 1.2167965e-07f << 10.0f;
        QTest::newRow("left") << 180 << 10 << -10.0f << 2.43359295e-07f;
        QTest::newRow("behind, near") << 270 << 1 << -3.6503895e-08f << -1.0f;
    }
    void placeSource()
    {
        QFETCH(int, angle);
        QFETCH(int, distance);
        QFETCH(float, x);
        QFETCH(float, z);
        const base::PlanePosition place
                = base::PlaceSource(std::int16_t(angle), std::int16_t(distance));
        // Exact: the single-precision results of the double-precision arithmetic.
        QCOMPARE(place.x, x);
        QCOMPARE(place.z, z);
    }

    // A full turn need not give the very same floats as 0. At the error seen in placeSource's
    // rows, four quarter turns at 10 m miss by about 4.9e-7, well within the 1e-5 allowed here.
    void fullTurnIsWhereItStarted()
    {
        const base::PlanePosition start = base::PlaceSource(0, 10);
        const base::PlanePosition turned = base::PlaceSource(360, 10);
        QVERIFY(std::abs(turned.x - start.x) < 1e-5f);
        QVERIFY(std::abs(turned.z - start.z) < 1e-5f);
    }

    void algorithmName_data()
    {
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("medium");
        QTest::addColumn<bool>("high");
        QTest::addColumn<QString>("name");
        QTest::newRow("low") << true << false << false << "DS3DALG_NO_VIRTUALIZATION";
        QTest::newRow("medium") << false << true << false << "DS3DALG_HRTF_LIGHT";
        QTest::newRow("high") << false << false << true << "DS3DALG_HRTF_FULL";
        QTest::newRow("none selected: the default") << false << false << false << "";
    }
    void algorithmName()
    {
        QFETCH(bool, low);
        QFETCH(bool, medium);
        QFETCH(bool, high);
        QFETCH(QString, name);
        // The braces fill the choice in the order low, medium, high. All three are bools, so a
        // changed order would still compile; the rows that set one flag at a time catch it.
        QCOMPARE(QString::fromStdString(AlgorithmName({ low, medium, high })), name);
    }

    void setupWithStartSettings()
    {
        SoundScene scene;
        QVERIFY(Initialise(scene));
        QVERIFY(scene.AudioRoot() && scene.SoundDevice() && scene.SourceBuffer() && scene.Source3D()
                && scene.Listener3D());
        // The start settings select the medium quality, the row that algorithmName expects
        // DS3DALG_HRTF_LIGHT for. The buffer's algorithm and the device's HRTF state are checked
        // separately, since both have to follow the choice.
        QCOMPARE(scene.SourceBuffer()->Algorithm3D(), std::string(DS3DALG_HRTF_LIGHT));
        QVERIFY(scene.SoundDevice()->HrtfEnabled());

        // Start angle 0 at distance 3 is (3, 0, 0). With the listener facing +z and +y up, as
        // checked below, +x is the right-hand side.
        QCOMPARE(scene.Source3D()->GetPosition().value(), (Vector3 { 3, 0, 0 }));
        QCOMPARE(scene.SourceBuffer()->GetVolume().value(), 0);
        // Cone angles are whole openings and volumes are hundredths of a decibel: the level falls
        // from full on the axis to 5 dB less at 35 degrees to either side, and stays there beyond.
        QCOMPARE(scene.Source3D()->GetConeAngles().value().inside, 0);
        QCOMPARE(scene.Source3D()->GetConeAngles().value().outside, 70);
        QCOMPARE(scene.Source3D()->GetConeOutsideVolume().value(), -500);
        // Every control reached the sound: the velocity bars' tenths, the cone at the listener.
        QCOMPARE(scene.Source3D()->GetVelocity().value(), (Vector3 { 0.1f, 0.1f, 0.1f }));
        // The cone's direction is the position negated, which points it from the source to the
        // listener at the origin.
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(), (Vector3 { -3, 0, 0 }));
        QCOMPARE(scene.Listener3D()->GetDopplerFactor().value(), 1.0f);
        QCOMPARE(scene.Listener3D()->GetRolloffFactor().value(), 1.0f);
        const Orientation facing = scene.Listener3D()->GetOrientation().value();
        QCOMPARE(facing.front, (Vector3 { 0, 0, 1 }));
        QCOMPARE(facing.top, (Vector3 { 0, 1, 0 }));

        // Ready, not playing: silence until the user starts it.
        QCOMPARE(scene.SourceBuffer()->IsPlaying().value(), false);
        QVERIFY(soundtest::RmsDb(Listen(*scene.SoundDevice(), 4800).right) < kSilence);
    }

    // (Controls moved while the mono warning is up are the scene's life's: tst_scene_life.)
    void setupReadsTheControlsOfTheMoment()
    {
        // The values differ from those setupWithStartSettings finds, so a control that setup
        // ignored would show up as a start value. The vertical velocity is left alone and must
        // still arrive as 0.1.
        settings_.quality = { false, false, true };
        settings_.angle = 90;
        settings_.distance = 10;
        settings_.volume = -2500;
        settings_.velocityX = 15;
        settings_.velocityZ = 100;
        settings_.doppler = 10;
        settings_.rolloff = 0;
        SoundScene scene;
        QVERIFY(Initialise(scene));
        QCOMPARE(scene.SourceBuffer()->Algorithm3D(), std::string(DS3DALG_HRTF_FULL));
        QCOMPARE(scene.Source3D()->GetPosition().value(), (Vector3 { 1.2167965e-07f, 0, 10 }));
        // The cone is turned along with the position, down to the tiny x left by the angle's
        // rounding; both vectors must come from the same placement.
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(),
                 (Vector3 { -1.2167965e-07f, 0, -10 }));
        QCOMPARE(scene.SourceBuffer()->GetVolume().value(), -2500);
        // The velocity settings count tenths of a metre per second: 15 becomes 1.5 and 100 becomes
        // 10. Doppler and rolloff are passed on unscaled.
        QCOMPARE(scene.Source3D()->GetVelocity().value(), (Vector3 { 1.5f, 0.1f, 10 }));
        QCOMPARE(scene.Listener3D()->GetDopplerFactor().value(), 10.0f);
        QCOMPARE(scene.Listener3D()->GetRolloffFactor().value(), 0.0f);

        // The same scene is set up again without virtualization. HRTF belongs to the device, so it
        // must be off there too and not merely unused by the new buffer.
        settings_.quality = { true, false, false };
        QVERIFY(Initialise(scene));
        QCOMPARE(scene.SourceBuffer()->Algorithm3D(), std::string(DS3DALG_NO_VIRTUALIZATION));
        QVERIFY(!scene.SoundDevice()->HrtfEnabled());
    }

    void secondRunReplacesEverythingButTheRoot()
    {
        SoundScene scene;
        QVERIFY(Initialise(scene));
        // Playing while setup runs again, so that the old buffer has to be let go in the middle of
        // playback.
        QVERIFY(scene.BeginPlay().ok());
        const std::shared_ptr<DirectX8> root = scene.AudioRoot();
        // Weak pointers watch the old objects without keeping them alive; shared ones would make
        // the expiry checks below fail. The root is held shared because it is expected to stay.
        const std::weak_ptr<DirectSound8> oldDevice = scene.SoundDevice();
        const std::weak_ptr<DirectSoundSecondaryBuffer8> oldBuffer = scene.SourceBuffer();
        const std::weak_ptr<DirectSound3DBuffer8> old3D = scene.Source3D();
        const std::weak_ptr<DirectSound3DListener8> oldListener = scene.Listener3D();

        QVERIFY(Initialise(scene));
        QCOMPARE(scene.AudioRoot(), root);
        QVERIFY(oldDevice.expired() && oldBuffer.expired() && old3D.expired()
                && oldListener.expired());
        // One of each counted kind: the first run's objects are destroyed, not just dropped from
        // the scene's handles.
        QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 1, 1 }));
        // A rerun during playback leaves the new buffer silent until started.
        QCOMPARE(scene.SourceBuffer()->IsPlaying().value(), false);
    }

    void stereoFileWarnsAndGoesOn()
    {
        settings_ = soundtest::StartSettings(dir_.filePath("stereo").toStdString());
        SoundScene scene;
        // Setup in its two halves, as a caller uses them that has to ask or warn in between:
        // LoadSound reports the file's channels, and CompleteSetup then builds the rest.
        const base::Result<LoadedSound> loaded = scene.LoadSound(settings_, Loopback());
        QVERIFY(loaded);
        // What the window's mono warning is shown for.
        QCOMPARE(loaded.value().channels, std::int16_t(2));
        QVERIFY(scene.CompleteSetup(settings_));
        QCOMPARE(scene.Source3D()->GetPosition().value(), (Vector3 { 3, 0, 0 }));

        // Downmixed, so it is still heard from where it stands.
        QVERIFY(scene.BeginPlay().ok());
        const soundtest::Heard heard = Listen(*scene.SoundDevice(), 9600);
        // A difference of levels in decibels is a ratio of amplitudes: more than 3 dB means the
        // right ear hears over 1.4 times the left's amplitude. Stereo played without placement
        // would give both ears the same tone.
        const double rightLouder = soundtest::RmsDb(heard.right) - soundtest::RmsDb(heard.left);
        QVERIFY2(rightLouder > 3, QByteArray::number(rightLouder));
    }

    void fileReplacedDuringTheWarningIsLoadedAfresh()
    {
        // The user takes the warning's advice while it is up: the file is mono now.
        const std::string folder = FolderWithTone("replaced", 2);
        settings_ = soundtest::StartSettings(folder);
        SoundScene scene;
        const base::Result<LoadedSound> loaded = scene.LoadSound(settings_, Loopback());
        QVERIFY(loaded);
        QCOMPARE(loaded.value().channels, std::int16_t(2));
        // The new file differs in its rate as well as its channels: kRate / 2 frames at kRate / 2
        // last a full second. The tone is computed for that rate too, so it is still 1 kHz.
        QVERIFY(soundtest::WriteWav(folder + "/blip.wav", SF_FORMAT_PCM_16, kRate / 2, 1, kRate / 2,
                                    soundtest::Sine(1000, kRate / 2)));
        QVERIFY(scene.CompleteSetup(settings_));
        QCOMPARE(scene.SourceBuffer()->Format().channels, std::int16_t(1));
        // This is the telling check: one channel might also come from downmixing the first file,
        // but the halved rate can only come from the second.
        QCOMPARE(scene.SourceBuffer()->Format().samplesPerSec, kRate / 2);
    }

    void failuresNameTheFile_data()
    {
        QTest::addColumn<QString>("content");
        // A null string stands for writing no file at all, which the test tells apart with
        // isNull().
        QTest::newRow("missing") << QString();
        QTest::newRow("not a sound file") << "just some text, no sound";
    }
    void failuresNameTheFile()
    {
        QFETCH(QString, content);
        // The row's tag becomes the folder's name, so tags have to be unique and usable as file
        // names. The folder is made in both rows; only the file's presence and content vary.
        const QString folder = dir_.filePath(QTest::currentDataTag());
        QDir().mkpath(folder);
        if (!content.isNull()) {
            QFile file(folder + "/blip.wav");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        }
        settings_ = soundtest::StartSettings(folder.toStdString());
        SoundScene scene;
        const base::Status status = Run(scene);
        QVERIFY(!status.ok());
        QCOMPARE(QString::fromStdString(status.error().call),
                 QStringLiteral("CreateSoundBufferFromFile"));
        // Only the end of the path is compared, because the temporary folder's name changes from
        // run to run.
        QVERIFY2(status.error().subject.ends_with("/blip.wav"), status.error().Describe().c_str());
        // What was replaced before the failing step keeps its new value.
        QVERIFY(scene.AudioRoot() && scene.SoundDevice() && !scene.SourceBuffer());
    }

    // Controls can be moved before there is any sound. Without handles each call must report
    // success and create nothing, which the empty handles and the zero counts at the end confirm.
    void playbackBeforeSetupDoesNothing()
    {
        SoundScene scene;
        QVERIFY(scene.BeginPlay().ok());
        QVERIFY(scene.StopPlay().ok());
        QVERIFY(scene.Shutdown().ok());
        QVERIFY(scene.MoveSource(90, 10, 0).ok());
        QVERIFY(scene.SetSourceVelocity(15, 1, 1).ok());
        QVERIFY(scene.SetDopplerFactor(0).ok());
        QVERIFY(scene.SetRolloffFactor(0).ok());
        QVERIFY(scene.SetVolume(-10).ok());
        QVERIFY(!scene.AudioRoot() && !scene.SoundDevice() && !scene.SourceBuffer());
        QCOMPARE(CountLiveObjects(), LiveObjects {});
    }

    void stopSilencesAndRewinds()
    {
        SoundScene scene;
        QVERIFY(Initialise(scene));
        QVERIFY(scene.BeginPlay().ok());
        const soundtest::Heard first = Listen(*scene.SoundDevice(), 4800);
        QVERIFY(soundtest::RmsDb(first.right) > -40);
        // Shows that playback has moved on, so the position of 0 after the stop is a real rewind
        // and not the place it never left.
        QVERIFY(scene.SourceBuffer()->GetCurrentPosition().value() > 0);

        QVERIFY(scene.StopPlay().ok());
        QCOMPARE(scene.SourceBuffer()->IsPlaying().value(), false);
        QCOMPARE(scene.SourceBuffer()->GetCurrentPosition().value(), 0);
        QVERIFY(soundtest::RmsDb(ListenAfterStop(*scene.SoundDevice(), 4800).right) < kSilence);

        // Started again, it plays from its first sample: the same output as the first start.
        QVERIFY(scene.BeginPlay().ok());
        const soundtest::Heard again = Listen(*scene.SoundDevice(), 4800);
        double worst = 0;
        // The first 512 frames are left out, where the engine's fade-in may differ between the two
        // starts. After that the largest difference in a sample must stay under a thousandth of
        // full scale.
        for (size_t i = 512; i < first.right.size(); ++i)
            worst = std::max(worst, double(std::abs(first.right[i] - again.right[i])));
        QVERIFY2(worst < 1e-3, QByteArray::number(worst));
    }

    void loopsWithoutEnd()
    {
        SoundScene scene;
        QVERIFY(Initialise(scene));
        QVERIFY(scene.BeginPlay().ok());
        // Four times the sound's length, and still playing at the end.
        Listen(*scene.SoundDevice(), 4 * kRate / 2);
        // The flag and the level are both needed: a buffer can count as playing while nothing is
        // heard. The 2 * kRate frames rendered before are two seconds of a half-second sound.
        QVERIFY(scene.SourceBuffer()->IsPlaying().value());
        QVERIFY(soundtest::RmsDb(Listen(*scene.SoundDevice(), 4800).right) > -40);
    }

    void shutdownStopsAndReleasesInOrder()
    {
        // On the heap, so that the scene can be destroyed in mid-test and the objects counted
        // afterwards.
        auto kept = std::make_unique<SoundScene>();
        SoundScene &scene = *kept;
        QVERIFY(Initialise(scene));
        QVERIFY(scene.BeginPlay().ok());
        // This handle keeps the device alive past Shutdown, which drops the scene's own. It also
        // accounts for the first two counts still being 1 at the end.
        const std::shared_ptr<DirectSound8> device = scene.SoundDevice(); // to listen after

        QVERIFY(scene.Shutdown().ok());
        QVERIFY(!scene.SourceBuffer() && !scene.SoundDevice() && !scene.AudioRoot());
        // Shutdown lets go of the buffer, the device and the root but leaves the two 3D handles;
        // Release, tested below, clears those as well.
        QVERIFY(scene.Source3D() && scene.Listener3D());
        QVERIFY(soundtest::RmsDb(ListenAfterStop(*device, 4800).right) < kSilence);
        // The 3D buffer still holds the source; it goes with the scene.
        QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 1, 1 }));
        // The reference named scene is dangling from here on; only the count may follow.
        kept.reset();
        QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 0, 0 }));
    }

    void releaseLeavesNothingAlive()
    {
        SoundScene scene;
        QVERIFY(Initialise(scene));
        QVERIFY(scene.BeginPlay().ok());
        // Called during playback and with the scene object itself still alive, so the zero counts
        // are Release's own work and not the destructor's.
        QVERIFY(scene.Release().ok());
        QVERIFY(!scene.Listener3D() && !scene.Source3D() && !scene.SourceBuffer()
                && !scene.SoundDevice() && !scene.AudioRoot());
        QCOMPARE(CountLiveObjects(), LiveObjects {});
    }

    void liveControlsReachTheEngine()
    {
        SoundScene scene;
        QVERIFY(Initialise(scene));
        // Each control is read back right after it is set, with no commit step between. The last
        // argument is 0 in these calls and the expected height stays 0.
        QVERIFY(scene.MoveSource(90, 10, 0).ok());
        QCOMPARE(scene.Source3D()->GetPosition().value(), (Vector3 { 1.2167965e-07f, 0, 10 }));
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(),
                 (Vector3 { -1.2167965e-07f, 0, -10 }));
        QVERIFY(scene.MoveSource(0, 3, 0).ok());
        QCOMPARE(scene.Source3D()->GetPosition().value(), (Vector3 { 3, 0, 0 }));
        QCOMPARE(scene.Source3D()->GetConeOrientation().value(), (Vector3 { -3, 0, 0 }));

        QVERIFY(scene.SetSourceVelocity(15, 1, 1).ok());
        QCOMPARE(scene.Source3D()->GetVelocity().value(), (Vector3 { 1.5f, 0.1f, 0.1f }));
        QVERIFY(scene.SetDopplerFactor(0).ok());
        QCOMPARE(scene.Listener3D()->GetDopplerFactor().value(), 0.0f);
        QVERIFY(scene.SetRolloffFactor(10).ok());
        QCOMPARE(scene.Listener3D()->GetRolloffFactor().value(), 10.0f);
        // Hundredths of a decibel, so this is a mere 0.1 dB down; a mix-up of units would be seen
        // in the value read back.
        QVERIFY(scene.SetVolume(-10).ok());
        QCOMPARE(scene.SourceBuffer()->GetVolume().value(), -10);
    }

    void movingTheSourceFlipsTheLouderEar()
    {
        SoundScene scene;
        QVERIFY(Initialise(scene));
        QVERIFY(scene.BeginPlay().ok());
        Listen(*scene.SoundDevice(), 1024); // past the start-up fade
        const soundtest::Heard right = Listen(*scene.SoundDevice(), 9600);
        // Same distance, opposite side: with only the direction changed, the louder ear must
        // change with it. The 1024 frames dropped next hold the passage from one place to the
        // other.
        QVERIFY(scene.MoveSource(180, 3, 0).ok());
        Listen(*scene.SoundDevice(), 1024);
        const soundtest::Heard left = Listen(*scene.SoundDevice(), 9600);
        const double rightLouder = soundtest::RmsDb(right.right) - soundtest::RmsDb(right.left);
        const double leftLouder = soundtest::RmsDb(left.left) - soundtest::RmsDb(left.right);
        QVERIFY2(rightLouder > 3, QByteArray::number(rightLouder));
        QVERIFY2(leftLouder > 3, QByteArray::number(leftLouder));
    }

    void velocityWithDopplerShiftsThePitch()
    {
        SoundScene scene;
        QVERIFY(Initialise(scene));
        QVERIFY(scene.BeginPlay().ok());
        // At (3, 0, 0) moving away at 10 m/s, ten times the real shift.
        QVERIFY(scene.SetSourceVelocity(100, 0, 0).ok());
        QVERIFY(scene.SetDopplerFactor(10).ok());
        Listen(*scene.SoundDevice(), 1024);
        // The tone is 1000 Hz, so dividing by 1000 gives the pitch as a ratio to the original. A
        // second of audio is measured for a steady reading.
        const double pitch
                = soundtest::FrequencyHz(Listen(*scene.SoundDevice(), kRate).right, kRate) / 1000;
        // The speed of sound over itself plus the receding speed times the factor: 343.3 / 443.3
        // is about 0.774, so the tone drops to some 774 Hz. The velocity feeds only this shift;
        // the source stays at (3, 0, 0).
        const double expected = 343.3 / (343.3 + 10 * 10);
        QVERIFY2(std::abs(pitch / expected - 1) < 0.01, QByteArray::number(pitch));

        // Factor 0: no shift at all, whatever the velocity.
        QVERIFY(scene.SetDopplerFactor(0).ok());
        Listen(*scene.SoundDevice(), 1024);
        const double still
                = soundtest::FrequencyHz(Listen(*scene.SoundDevice(), kRate).right, kRate) / 1000;
        QVERIFY2(std::abs(still - 1) < 0.005, QByteArray::number(still));
    }
};

// No widgets are used, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestSoundScene)
#include "tst_sound_scene.moc"
