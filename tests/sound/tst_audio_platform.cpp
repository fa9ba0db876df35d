// The positional-audio layer heard through OpenAL Soft's loopback device at 48 kHz.
#include "audio_platform.h"
#include "sound_test_support.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <sndfile.h>

using namespace sound;
using soundtest::Heard;
using soundtest::kRate;
using soundtest::LoopbackScene;

using SceneCall = std::function<base::Status(LoopbackScene &)>;
// Lets a SceneCall be a column of test data, so that rejects() can receive the call to try from
// its row.
Q_DECLARE_METATYPE(SceneCall)

#define VERIFY_OK(expr)                                                                            \
    do {                                                                                           \
        const base::Status verifyStatus_ = (expr);                                                 \
        QVERIFY2(verifyStatus_.ok(),                                                               \
                 verifyStatus_.ok() ? "" : verifyStatus_.error().Describe().c_str());              \
    } while (false)

class TestAudioPlatform : public QObject
{
    Q_OBJECT

private:
    // Removes the folder with all the sound files when the test object is destroyed.
    QTemporaryDir dir_;
    std::string noise_;
    std::string tone48k_;

    std::string Path(const char *name) const { return dir_.filePath(name).toStdString(); }
    // The level of both ears together, averaged as power and not as dB. Ears at -20 dB each give
    // -20 dB; one at -20 dB with the other silent gives about -23 dB.
    static double Level(const Heard &heard)
    {
        return 10
                * std::log10((std::pow(10, soundtest::RmsDb(heard.left) / 10)
                              + std::pow(10, soundtest::RmsDb(heard.right) / 10))
                             / 2);
    }

private slots:
    // Qt Test runs this once before the tests, then the slots in the order declared here. A slot
    // ending in _data fills the rows for the test of the same name and is not a test itself.
    void initTestCase();
    void panning_data();
    void panning();
    void interauralDelay_data();
    void interauralDelay();
    void volume();
    void distance_data();
    void distance();
    void cone_data();
    void cone();
    void pitch_data();
    void pitch();
    void defaults();
    void readBack_data();
    void readBack();
    void rejects_data();
    void rejects();
    void playback();
    void shutdownOrder();
    void twoDevicesInARow();
    void hrtfRefused();
    void defaultOutput();
    void openedForAnAlgorithm();
    void loadsOfOneFile_data();
    void loadsOfOneFile();
    void keptBufferGoesLast_data();
    void keptBufferGoesLast();
};

// Writes the files the tests share. A failed check here keeps the whole test program from running
// its tests, so they may rely on these files.
void TestAudioPlatform::initTestCase()
{
    QVERIFY(dir_.isValid());
    noise_ = Path("noise.wav");
    tone48k_ = Path("tone48k.wav");
    // Whole periods only, so the loops join seamlessly.
    QVERIFY(soundtest::WriteWav(noise_, SF_FORMAT_FLOAT, kRate, 1, kRate, soundtest::Noise()));
    QVERIFY(soundtest::WriteWav(tone48k_, SF_FORMAT_FLOAT, kRate, 1, kRate,
                                soundtest::Sine(1000, kRate)));
    // With the next file, a rate below and one above the device's, in 16 and 24 bits; pitch()
    // hears whether the engine resamples them to the right frequency.
    QVERIFY(soundtest::WriteWav(Path("tone8k.wav"), SF_FORMAT_PCM_16, 8000, 1, 8000,
                                soundtest::Sine(1000, 8000)));
    QVERIFY(soundtest::WriteWav(Path("tone192k.wav"), SF_FORMAT_PCM_24, 192000, 1, 192000,
                                soundtest::Sine(1000, 192000)));
}

void TestAudioPlatform::panning_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("z");
    QTest::addColumn<int>("side"); // +1 right ear louder, -1 left, 0 equal
    // The empty string asks for no particular algorithm; the row needs a readable name for it.
    // Four algorithms in three directions make twelve rows.
    for (const char *algorithm :
         { "", DS3DALG_NO_VIRTUALIZATION, DS3DALG_HRTF_LIGHT, DS3DALG_HRTF_FULL }) {
        const QByteArray name = *algorithm ? QByteArray(algorithm) : QByteArray("default");
        // x points to the listener's right and z ahead, so (1, 0, 0) must be louder in the right
        // ear.
        QTest::newRow(name + " right") << QString(algorithm) << 1.0f << 0.0f << 1;
        QTest::newRow(name + " left") << QString(algorithm) << -1.0f << 0.0f << -1;
        QTest::newRow(name + " ahead") << QString(algorithm) << 0.0f << 1.0f << 0;
    }
}

void TestAudioPlatform::panning()
{
    QFETCH(QString, algorithm);
    QFETCH(float, x);
    QFETCH(float, z);
    QFETCH(int, side);
    LoopbackScene scene;
    VERIFY_OK(scene.Build(noise_, algorithm.toStdString()));
    VERIFY_OK(scene.source->SetPosition(x, 0, z, DS3D_IMMEDIATE));
    Heard heard;
    VERIFY_OK(scene.Listen(9600, heard));
    const double rightOverLeft = soundtest::RmsDb(heard.right) - soundtest::RmsDb(heard.left);
    // Straight ahead the ears may differ by less than 0.5 dB. To a side, multiplying by side turns
    // the expected sign positive: -8 dB for a source on the left becomes 8, above the 3 dB asked
    // for.
    if (side == 0)
        QVERIFY2(std::abs(rightOverLeft) < 0.5, qPrintable(QString::number(rightOverLeft)));
    else
        QVERIFY2(rightOverLeft * side > 3, qPrintable(QString::number(rightOverLeft)));
}

// Only the HRTF algorithms may delay one ear against the other; panning changes nothing but the
// levels.
void TestAudioPlatform::interauralDelay_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<double>("degrees"); // to the right of ahead
    QTest::addColumn<bool>("hrtf");
    QTest::newRow("default, 90 degrees") << QString() << 90.0 << false;
    QTest::newRow("no virtualization, 90 degrees")
            << QString(DS3DALG_NO_VIRTUALIZATION) << 90.0 << false;
    // Here both ears hear it, so "no delay" is not just a silent ear.
    QTest::newRow("no virtualization, 45 degrees")
            << QString(DS3DALG_NO_VIRTUALIZATION) << 45.0 << false;
    QTest::newRow("hrtf light, 90 degrees") << QString(DS3DALG_HRTF_LIGHT) << 90.0 << true;
    QTest::newRow("hrtf full, 90 degrees") << QString(DS3DALG_HRTF_FULL) << 90.0 << true;
}

void TestAudioPlatform::interauralDelay()
{
    QFETCH(QString, algorithm);
    QFETCH(double, degrees);
    QFETCH(bool, hrtf);
    LoopbackScene scene;
    VERIFY_OK(scene.Build(noise_, algorithm.toStdString()));
    // The algorithm of the loaded buffer decides the device's HRTF mode, so it is already settled
    // after Build, before anything is rendered.
    QCOMPARE(scene.device->HrtfEnabled(), hrtf);
    const double radians = degrees * std::numbers::pi / 180;
    // A point on the unit circle, turned from ahead towards the right: 90 degrees give (1, 0, 0),
    // 45 degrees about (0.71, 0, 0.71).
    VERIFY_OK(scene.source->SetPosition(static_cast<float>(std::sin(radians)), 0,
                                        static_cast<float>(std::cos(radians)), DS3D_IMMEDIATE));
    Heard heard;
    VERIFY_OK(scene.Listen(9600, heard));
    // The right ear hears a source on the right first, by as much as a human head delays it:
    // a sphere of 8.75 cm radius gives 0.66 ms at 90 degrees, measured heads 0.6 to 0.9 ms.
    // Each release has its own data set (1.19: 0.71 ms, 1.24: 0.85 ms).
    const double lag = soundtest::LagMs(heard, kRate, 2.0);
    const QString measured = QString("lag %1 ms, left %2 dB, right %3 dB")
                                     .arg(lag)
                                     .arg(soundtest::RmsDb(heard.left))
                                     .arg(soundtest::RmsDb(heard.right));
    // Lags come in whole frames, so at 48 kHz the accepted range is 29 to 43 frames of lead for
    // the right ear. Comparing with exactly 0.0 works because a best lag of 0 frames divides to
    // exactly that.
    if (hrtf)
        QVERIFY2(lag <= -0.6 && lag >= -0.9, qPrintable(measured));
    else
        QVERIFY2(lag == 0.0, qPrintable(measured));
    // Only the 45 degree row gets here. It proves that the left ear heard the source, so its zero
    // lag comes from the sound and not from silence.
    if (degrees < 90)
        QVERIFY2(soundtest::RmsDb(heard.left) > -40, qPrintable(measured));
}

// Measures the same noise before and after the change and compares only the difference, so its own
// level and the panning cancel out.
void TestAudioPlatform::volume()
{
    LoopbackScene scene;
    VERIFY_OK(scene.Build(noise_, DS3DALG_NO_VIRTUALIZATION));
    VERIFY_OK(scene.source->SetPosition(0, 0, 1, DS3D_IMMEDIATE));
    Heard full;
    VERIFY_OK(scene.Listen(9600, full));
    // Volumes are in hundredths of a decibel: -2000 must lower the level by 20 dB.
    VERIFY_OK(scene.buffer->SetVolume(-2000));
    Heard quiet;
    VERIFY_OK(scene.Listen(9600, quiet));
    const double db = Level(quiet) - Level(full);
    QVERIFY2(std::abs(db + 20) < 0.2, qPrintable(QString::number(db)));
}

// The gain at distance d is 1 / (1 + rolloff * (d - 1)), and the test moves the source from 1 to
// 3. Rolloff 1 gives 1/3 or -9.5 dB, rolloff 2 gives 1/5 or -14 dB, and rolloff 0 leaves the level
// alone.
void TestAudioPlatform::distance_data()
{
    QTest::addColumn<float>("rolloff");
    QTest::addColumn<bool>("beforeTheBuffer");
    QTest::addColumn<double>("expectedDb");
    QTest::newRow("rolloff 1") << 1.0f << false << -20 * std::log10(3.0);
    QTest::newRow("rolloff 0") << 0.0f << false << 0.0;
    QTest::newRow("rolloff 2") << 2.0f << false << -20 * std::log10(5.0);
    QTest::newRow("rolloff 0 set before the buffer exists") << 0.0f << true << 0.0;
}

void TestAudioPlatform::distance()
{
    QFETCH(float, rolloff);
    QFETCH(bool, beforeTheBuffer);
    QFETCH(double, expectedDb);
    LoopbackScene scene;
    VERIFY_OK(scene.Build(noise_, DS3DALG_NO_VIRTUALIZATION));
    VERIFY_OK(scene.listener->SetRolloffFactor(rolloff, DS3D_IMMEDIATE));
    if (beforeTheBuffer) {
        // A buffer made after the factor was set must get it too.
        DSBUFFERDESC desc;
        desc.flags = DSBCAPS_CTRL3D;
        desc.algorithm3D = DS3DALG_NO_VIRTUALIZATION;
        auto later = scene.device->CreateSoundBufferFromFile(noise_, desc);
        QVERIFY(later.ok());
        // Replacing the scene's buffer and then its 3D source lets go of the ones Build made.
        // Otherwise the first loop would go on sounding and be measured along with the new one.
        scene.buffer = later.value();
        auto source = scene.buffer->GetDirectSound3DBuffer();
        QVERIFY(source.ok());
        scene.source = source.value();
        VERIFY_OK(scene.buffer->Play(DSBPLAY_LOOPING));
    }
    // Distance 1 is the reference at which no attenuation applies, whatever the rolloff factor.
    VERIFY_OK(scene.source->SetPosition(0, 0, 1, DS3D_IMMEDIATE));
    Heard near;
    VERIFY_OK(scene.Listen(9600, near));
    VERIFY_OK(scene.source->SetPosition(0, 0, 3, DS3D_IMMEDIATE));
    Heard far;
    VERIFY_OK(scene.Listen(9600, far));
    const double db = Level(far) - Level(near);
    QVERIFY2(std::abs(db - expectedDb) < 0.2, qPrintable(QString::number(db)));
}

// The source stands at x = 3 with the listener at the origin, so a cone towards +x points away and
// one towards -x at the listener.
void TestAudioPlatform::cone_data()
{
    QTest::addColumn<float>("coneX");
    QTest::addColumn<double>("expectedDb");
    QTest::newRow("pointed away") << 1.0f << -5.0;
    QTest::newRow("aimed at the listener") << -1.0f << 0.0;
}

void TestAudioPlatform::cone()
{
    QFETCH(float, coneX);
    QFETCH(double, expectedDb);
    LoopbackScene scene;
    VERIFY_OK(scene.Build(noise_, DS3DALG_NO_VIRTUALIZATION));
    VERIFY_OK(scene.source->SetPosition(3, 0, 0, DS3D_IMMEDIATE));
    // Measured before a cone is set, as the level the coned sound is compared with at the same
    // position.
    Heard open;
    VERIFY_OK(scene.Listen(9600, open));
    // The sound is at full volume on the axis only and falls to the outside volume at 35 degrees
    // off it, half of 70. The two rows sit 180 and 0 degrees off the axis, clear of the slope
    // between.
    VERIFY_OK(scene.source->SetConeAngles(0, 70, DS3D_IMMEDIATE));
    // -500 hundredths of a decibel, which is the -5 dB the row pointed away expects.
    VERIFY_OK(scene.source->SetConeOutsideVolume(-500, DS3D_IMMEDIATE));
    VERIFY_OK(scene.source->SetConeOrientation(coneX, 0, 0, DS3D_IMMEDIATE));
    Heard coned;
    VERIFY_OK(scene.Listen(9600, coned));
    const double db = Level(coned) - Level(open);
    QVERIFY2(std::abs(db - expectedDb) < 0.2, qPrintable(QString::number(db)));
}

void TestAudioPlatform::pitch_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<float>("doppler");
    QTest::addColumn<double>("expectedHz");
    // The speed of sound is taken as 343.3 m/s. A source receding at 10 m/s with Doppler factor 10
    // counts as 100 m/s, so 1000 Hz is heard as 1000 * 343.3 / 443.3, about 774 Hz.
    const double receding = 1000 * 343.3 / 443.3;
    // Were the file's rate ignored and its frames played at 48 kHz, this tone would sound at 6000
    // Hz, and the 192 kHz one at 250 Hz.
    QTest::newRow("8 kHz file at its rate") << "tone8k.wav" << QString() << 0.0f << 1000.0;
    QTest::newRow("192 kHz file at its rate") << "tone192k.wav" << QString() << 0.0f << 1000.0;
    QTest::newRow("no Doppler") << "tone48k.wav" << QString() << 0.0f << 1000.0;
    for (const char *algorithm :
         { "", DS3DALG_NO_VIRTUALIZATION, DS3DALG_HRTF_LIGHT, DS3DALG_HRTF_FULL }) {
        QTest::addRow("receding, Doppler 10, %s", *algorithm ? algorithm : "default")
                << "tone48k.wav" << QString(algorithm) << 10.0f << receding;
    }
}

void TestAudioPlatform::pitch()
{
    QFETCH(QString, file);
    QFETCH(QString, algorithm);
    QFETCH(float, doppler);
    QFETCH(double, expectedHz);
    LoopbackScene scene;
    VERIFY_OK(scene.Build(Path(qPrintable(file)), algorithm.toStdString()));
    VERIFY_OK(scene.source->SetPosition(3, 0, 0, DS3D_IMMEDIATE));
    // The velocity is set in every row, so the rows with factor 0 also prove that the factor
    // switches the effect off.
    VERIFY_OK(scene.source->SetVelocity(10, 0, 0, DS3D_IMMEDIATE));
    VERIFY_OK(scene.listener->SetDopplerFactor(doppler, DS3D_IMMEDIATE));
    Heard heard;
    VERIFY_OK(scene.Listen(24000, heard));
    // The source is on the right, so the right ear is certain to hear it, even where panning
    // leaves the left one silent.
    const double hz = soundtest::FrequencyHz(heard.right, kRate);
    QVERIFY2(std::abs(hz / expectedHz - 1) < 0.01, qPrintable(QString::number(hz)));
}

// Reads a scene on which Build has set no 3D parameter, so these are the layer's own starting
// values.
void TestAudioPlatform::defaults()
{
    LoopbackScene scene;
    VERIFY_OK(scene.Build(noise_, ""));
    QCOMPARE(scene.listener->GetDopplerFactor().value(), 1.0f);
    QCOMPARE(scene.listener->GetRolloffFactor().value(), 1.0f);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(scene.source->GetVelocity().value(), (Vector3 { 0, 0, 0 }));
    QCOMPARE(scene.source->GetPosition().value(), (Vector3 { 0, 0, 0 }));
    QCOMPARE(scene.source->GetConeOrientation().value(), (Vector3 { 0, 0, 1 }));
    QCOMPARE(scene.buffer->GetVolume().value(), 0);
    const Orientation facing = scene.listener->GetOrientation().value();
    QCOMPARE(facing.front, (Vector3 { 0, 0, 1 }));
    QCOMPARE(facing.top, (Vector3 { 0, 1, 0 }));
}

// The resampler follows the algorithm: only full HRTF gets the sinc one, the others stay on
// linear.
void TestAudioPlatform::readBack_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("resampler");
    QTest::newRow("default") << QString() << "Linear";
    QTest::newRow("no virtualization") << QString(DS3DALG_NO_VIRTUALIZATION) << "Linear";
    QTest::newRow("hrtf light") << QString(DS3DALG_HRTF_LIGHT) << "Linear";
    QTest::newRow("hrtf full") << QString(DS3DALG_HRTF_FULL) << "23rd order Sinc";
}

void TestAudioPlatform::readBack()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, resampler);
    LoopbackScene scene;
    VERIFY_OK(scene.Build(noise_, algorithm.toStdString()));
    QCOMPARE(scene.buffer->Algorithm3D(), algorithm.toStdString());
    QCOMPARE(scene.buffer->GetResamplerName().value(), resampler.toStdString());

    DirectSound3DBuffer8 &source = *scene.source;
    VERIFY_OK(source.SetPosition(1.5f, -2, 3.25f, DS3D_IMMEDIATE));
    VERIFY_OK(source.SetVelocity(0.1f, 0.2f, -10, DS3D_IMMEDIATE));
    // Not of unit length on purpose: the vector must come back as it was given, not normalised.
    VERIFY_OK(source.SetConeOrientation(-3, 0, -0.5f, DS3D_IMMEDIATE));
    VERIFY_OK(source.SetConeAngles(10, 70, DS3D_IMMEDIATE));
    VERIFY_OK(source.SetConeOutsideVolume(-500, DS3D_IMMEDIATE));
    QCOMPARE(source.GetPosition().value(), (Vector3 { 1.5f, -2, 3.25f }));
    QCOMPARE(source.GetVelocity().value(), (Vector3 { 0.1f, 0.2f, -10 }));
    QCOMPARE(source.GetConeOrientation().value(), (Vector3 { -3, 0, -0.5f }));
    QCOMPARE(source.GetConeAngles().value().inside, 10);
    QCOMPARE(source.GetConeAngles().value().outside, 70);
    QCOMPARE(source.GetConeOutsideVolume().value(), -500);

    // Each value must come back to the exact hundredth, at both ends of the range and one step
    // inside them, where a rounding conversion would show first.
    for (std::int32_t volume : { -10000, -9999, -5000, -2000, -1, 0 }) {
        VERIFY_OK(scene.buffer->SetVolume(volume));
        QCOMPARE(scene.buffer->GetVolume().value(), volume);
    }

    DirectSound3DListener8 &listener = *scene.listener;
    // Front to the right and top pointing backwards: at right angles to each other, as a usable
    // orientation, and different from the default in both vectors.
    VERIFY_OK(listener.SetOrientation(1, 0, 0, 0, 0, -1, DS3D_IMMEDIATE));
    VERIFY_OK(listener.SetDopplerFactor(2.5f, DS3D_IMMEDIATE));
    // 10 is the largest factor allowed and must still be accepted; rejects_data() covers values
    // outside the range.
    VERIFY_OK(listener.SetRolloffFactor(10, DS3D_IMMEDIATE));
    QCOMPARE(listener.GetOrientation().value().front, (Vector3 { 1, 0, 0 }));
    QCOMPARE(listener.GetOrientation().value().top, (Vector3 { 0, 0, -1 }));
    QCOMPARE(listener.GetDopplerFactor().value(), 2.5f);
    QCOMPARE(listener.GetRolloffFactor().value(), 10.0f);
}

// Each row holds a call that must fail and a piece of the reason it must give, so a call refused
// for some other cause fails the test too.
void TestAudioPlatform::rejects_data()
{
    QTest::addColumn<SceneCall>("call");
    QTest::addColumn<QString>("reason");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The lambdas are stored in the row and run later by rejects(), each on a scene of its own.
    auto row = [](const char *name, SceneCall call, const char *reason) {
        QTest::newRow(name) << call << QString(reason);
    };
    row(
            "apply deferred", [](auto &s) { return s.source->SetPosition(1, 0, 0, 1); },
            "DS3D_IMMEDIATE");
    row("volume above 0", [](auto &s) { return s.buffer->SetVolume(1); }, "outside -10000..0");
    row(
            "volume below -10000", [](auto &s) { return s.buffer->SetVolume(-10001); },
            "outside -10000..0");
    row(
            "outside volume above 0",
            [](auto &s) { return s.source->SetConeOutsideVolume(100, DS3D_IMMEDIATE); },
            "outside -10000..0");
    row(
            "cone inside wider than outside",
            [](auto &s) { return s.source->SetConeAngles(90, 70, DS3D_IMMEDIATE); }, "inside <=");
    row(
            "cone wider than a circle",
            [](auto &s) { return s.source->SetConeAngles(0, 361, DS3D_IMMEDIATE); }, "0..360");
    row(
            "cone angle negative",
            [](auto &s) { return s.source->SetConeAngles(-1, 70, DS3D_IMMEDIATE); }, "0..360");
    // nan is captured by value because the call runs after this function has returned.
    row(
            "position not a number",
            [nan](auto &s) { return s.source->SetPosition(nan, 0, 0, DS3D_IMMEDIATE); }, "finite");
    row(
            "velocity infinite",
            [inf](auto &s) { return s.source->SetVelocity(0, inf, 0, DS3D_IMMEDIATE); }, "finite");
    row(
            "cone orientation zero",
            [](auto &s) { return s.source->SetConeOrientation(0, 0, 0, DS3D_IMMEDIATE); }, "zero");
    row(
            "Doppler factor above 10",
            [](auto &s) { return s.listener->SetDopplerFactor(10.5f, DS3D_IMMEDIATE); }, "0..10");
    row(
            "rolloff factor negative",
            [](auto &s) { return s.listener->SetRolloffFactor(-1, DS3D_IMMEDIATE); }, "0..10");
    // A NaN compares false with both limits, so a check that only looks for values below 0 or
    // above 10 would let it through.
    row(
            "rolloff factor not a number",
            [nan](auto &s) { return s.listener->SetRolloffFactor(nan, DS3D_IMMEDIATE); }, "0..10");
    // Front (0, 1, 0) and top (0, 2, 0) differ in length but share a direction, so they define no
    // sideways axis.
    row(
            "orientation parallel",
            [](auto &s) { return s.listener->SetOrientation(0, 1, 0, 0, 2, 0, DS3D_IMMEDIATE); },
            "parallel");
    row(
            "cursor before the sound", [](auto &s) { return s.buffer->SetCurrentPosition(-1); },
            "outside the sound");
    // The noise is one second of mono at no more than four bytes a sample, at most 192000 bytes,
    // so this offset lies at or beyond its end.
    row(
            "cursor past the sound",
            [](auto &s) { return s.buffer->SetCurrentPosition(kRate * 4); }, "outside the sound");
    row("play flags unknown", [](auto &s) { return s.buffer->Play(2); }, "DSBPLAY_LOOPING");
    row(
            "no window", [](auto &s) { return s.device->SetCooperativeLevel(0, DSSCL_PRIORITY); },
            "no window");
    row(
            "cooperative level unknown",
            [](auto &s) { return s.device->SetCooperativeLevel(1, 5); }, "1..4");
    // status() drops the value of a result and keeps its outcome, which gives calls that create
    // something the return type of a SceneCall.
    row(
            "device guid", [](auto &s) { return s.root->DirectSoundCreate("{1234}").status(); },
            "only the default device");
    // Any rate asks for a loopback device, even 0: never the default output in its place.
    row(
            "loopback at rate 0",
            [](auto &) { return DirectX8::CreateLoopback(0)->DirectSoundCreate("").status(); },
            "loopback sample rate 0 is not positive");
    row(
            "render half a frame",
            [](auto &s) {
                // Three floats are one and a half stereo frames.
                float three[3];
                return s.device->RenderLoopback(three);
            },
            "whole stereo frames");
    // Makes a call that loads file with these flags and this algorithm. The default file does not
    // exist, so the rows that expect a complaint about flags or algorithm also prove that those
    // are checked before the file is opened.
    auto load = [](std::int32_t flags, const char *algorithm, std::string file = {}) {
        return [=](LoopbackScene &s) {
            DSBUFFERDESC desc;
            desc.flags = flags;
            desc.algorithm3D = algorithm;
            return s.device
                    ->CreateSoundBufferFromFile(file.empty() ? "/nonexistent.wav" : file, desc)
                    .status();
        };
    };
    row("buffer without 3D", load(DSBCAPS_CTRLVOLUME, ""), "DSBCAPS_CTRL3D");
    row("buffer as primary", load(DSBCAPS_CTRL3D | DSBCAPS_PRIMARYBUFFER, ""),
        "DSBCAPS_PRIMARYBUFFER");
    // The default algorithm is asked for with an empty string; this name is refused like any other
    // unknown one.
    row("unknown algorithm", load(DSBCAPS_CTRL3D, "DS3DALG_DEFAULT"), "unknown 3D algorithm");
    row("missing file", load(DSBCAPS_CTRL3D, ""), "'/nonexistent.wav': there is no such file");
    row(
            "primary without its flag",
            [](auto &s) { return s.device->CreatePrimarySoundBuffer(DSBUFFERDESC {}).status(); },
            "DSBCAPS_PRIMARYBUFFER");
    row(
            "listener of a plain primary buffer",
            [](auto &s) {
                // A primary buffer without DSBCAPS_CTRL3D is itself accepted, which is why value()
                // can be taken here; only asking it for a listener must fail.
                DSBUFFERDESC desc;
                desc.flags = DSBCAPS_PRIMARYBUFFER;
                return s.device->CreatePrimarySoundBuffer(desc)
                        .value()
                        ->GetDirectSound3DListener()
                        .status();
            },
            "DSBCAPS_CTRL3D");
}

void TestAudioPlatform::rejects()
{
    QFETCH(SceneCall, call);
    QFETCH(QString, reason);
    LoopbackScene scene;
    // A new scene for each row, so nothing a refused call leaves behind can affect the next one.
    VERIFY_OK(scene.Build(noise_, ""));
    const base::Status status = call(scene);
    QVERIFY(!status.ok());
    // Looks for part of the description only, which leaves the rest of the wording free to change.
    QVERIFY2(QString::fromStdString(status.error().Describe()).contains(reason),
             status.error().Describe().c_str());
}

// Follows one buffer through looping, stop, rewind and a single play. Cursors are in bytes while
// rendering counts frames, hence the factor blockAlign throughout.
void TestAudioPlatform::playback()
{
    LoopbackScene scene;
    VERIFY_OK(scene.Build(tone48k_, ""));
    DirectSoundSecondaryBuffer8 &buffer = *scene.buffer;
    const int blockAlign = buffer.Format().blockAlign;
    Heard heard;

    // Looping: still playing after three lengths of the sound.
    VERIFY_OK(soundtest::Render(*scene.device, 3 * kRate, heard));
    // The tone lasts one second, so a sound that did not loop would have ended after the first
    // third of this rendering.
    QVERIFY(buffer.IsPlaying().value());

    // Stop keeps the cursor; playing again resumes there.
    VERIFY_OK(buffer.Stop());
    QVERIFY(!buffer.IsPlaying().value());
    const std::int32_t stoppedAt = buffer.GetCurrentPosition().value();
    VERIFY_OK(soundtest::RenderAfterStop(*scene.device, 4800, heard));
    // Digital silence reads about -300 dB, so -200 dB leaves no room for even a faint remainder
    // once the fade is over.
    QVERIFY(soundtest::RmsDb(heard.left) < -200 && soundtest::RmsDb(heard.right) < -200);
    QCOMPARE(buffer.GetCurrentPosition().value(), stoppedAt);

    // Rewinding a stopped buffer and playing from the start.
    VERIFY_OK(buffer.SetCurrentPosition(1000 * blockAlign + blockAlign - 1));
    // The offset set above is the last byte of frame 1000; the cursor is rounded down to the start
    // of that frame.
    QCOMPARE(buffer.GetCurrentPosition().value(), 1000 * blockAlign);
    VERIFY_OK(buffer.Play(DSBPLAY_LOOPING));
    VERIFY_OK(soundtest::Render(*scene.device, 512, heard));
    // File and device both run at 48 kHz and nothing shifts the pitch, so 512 rendered frames move
    // the cursor by exactly 512.
    QCOMPARE(buffer.GetCurrentPosition().value(), 1512 * blockAlign);

    // Play while playing changes nothing but the looping flag.
    VERIFY_OK(buffer.Play(0));
    QCOMPARE(buffer.GetCurrentPosition().value(), 1512 * blockAlign);

    // Once: it ends on its own within one length.
    VERIFY_OK(soundtest::Render(*scene.device, kRate, heard));
    // From frame 1512 only 46488 frames are left, fewer than the 48000 just rendered.
    QVERIFY(!buffer.IsPlaying().value());
    // Stopping a sound that has already ended is not an error.
    VERIFY_OK(buffer.Stop());

    // A fresh once-only play from a set cursor, never started before.
    LoopbackScene fresh;
    VERIFY_OK(fresh.Build(tone48k_, ""));
    // Build starts the loop but renders nothing, so this stop comes before a single frame has been
    // heard.
    VERIFY_OK(fresh.buffer->Stop());
    VERIFY_OK(fresh.buffer->SetCurrentPosition(0));
    QCOMPARE(fresh.buffer->GetCurrentPosition().value(), 0);
    VERIFY_OK(fresh.buffer->Play(0));
    // Brackets the end of the sound: after 47744 of its 48000 frames it must still play, and 512
    // frames later it must have ended.
    VERIFY_OK(soundtest::Render(*fresh.device, kRate - 256, heard));
    QVERIFY(fresh.buffer->IsPlaying().value());
    VERIFY_OK(soundtest::Render(*fresh.device, 512, heard));
    QVERIFY(!fresh.buffer->IsPlaying().value());
}

// Releases the handles in an awkward order and counts what stays alive. The last two of the four
// counts are buffers and sources.
void TestAudioPlatform::shutdownOrder()
{
    // Starts from nothing, so that the counts below belong to this scene alone.
    QCOMPARE(CountLiveObjects(), LiveObjects {});
    {
        LoopbackScene scene;
        VERIFY_OK(scene.Build(noise_, DS3DALG_HRTF_LIGHT));
        QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 1, 1 }));
        VERIFY_OK(scene.buffer->Stop());
        // Drops the handles one would expect the others to depend on, leaving only the 3D buffer
        // and the listener.
        scene.buffer.reset();
        scene.device.reset();
        scene.root.reset();
        // The 3D buffer and the listener still work on what they keep alive.
        QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 1, 1 }));
        VERIFY_OK(scene.source->SetPosition(2, 0, 0, DS3D_IMMEDIATE));
        VERIFY_OK(scene.listener->SetRolloffFactor(0, DS3D_IMMEDIATE));
        scene.source.reset();
        // With the 3D buffer go the source and the sound data, as no device handle is left that
        // could keep the data for another load. The listener alone still holds the rest.
        QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 0, 0 }));
        scene.listener.reset();
    }
    QCOMPARE(CountLiveObjects(), LiveObjects {});
}

// Two scenes overlap, the older one being taken apart while the newer is in use, beside a context
// made directly with OpenAL. Neither may disturb the other or that context.
void TestAudioPlatform::twoDevicesInARow()
{
    // Someone else's context is current throughout and must stay current and usable.
    ALCdevice *otherDevice = alcLoopbackOpenDeviceSOFT(nullptr);
    QVERIFY(otherDevice);
    const ALCint attributes[] = {
        ALC_FREQUENCY,  kRate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
        ALC_FLOAT_SOFT, 0
    };
    ALCcontext *other = alcCreateContext(otherDevice, attributes);
    QVERIFY(other && alcMakeContextCurrent(other));

    LoopbackScene first;
    VERIFY_OK(first.Build(noise_, DS3DALG_HRTF_FULL));
    LoopbackScene second;
    VERIFY_OK(second.Build(noise_, DS3DALG_NO_VIRTUALIZATION));
    // The device opened above is not among the counts, which cover only what the layer itself
    // made.
    QCOMPARE(CountLiveObjects(), (LiveObjects { 2, 2, 2, 2 }));
    first.root.reset();
    first.device.reset();
    first.buffer.reset();
    // Used while the first scene is half gone: its 3D buffer and listener still hold a device of
    // their own.
    VERIFY_OK(second.source->SetPosition(0, 0, 1, DS3D_IMMEDIATE));
    // The old 3D buffer and listener go last, after the new device exists and is in use.
    first = LoopbackScene {};
    QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 1, 1 }));
    QCOMPARE(alcGetCurrentContext(), other);
    // The first call clears any error from before; the second then shows that the foreign context
    // still answers without one.
    alGetError();
    QCOMPARE(alGetError(), AL_NO_ERROR);

    Heard heard;
    VERIFY_OK(second.Listen(4800, heard));
    // The second scene is still audible after the first is gone, and the next check shows that the
    // first one's HRTF has not carried over to it.
    QVERIFY(soundtest::RmsDb(heard.left) > -20);
    QVERIFY(!second.device->HrtfEnabled());
    second = LoopbackScene {};
    QCOMPARE(CountLiveObjects(), LiveObjects {});
    QCOMPARE(alcGetCurrentContext(), other);

    // The context must stop being current before it is destroyed, and it has to be gone before its
    // device can close.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(other);
    alcCloseDevice(otherDevice);
}

void TestAudioPlatform::hrtfRefused()
{
    // The engine reads its configuration once per process: CTest runs this again under one
    // that leaves no HRTF data set to use (no-hrtf-data.conf), as tst_audio_platform_no_hrtf_data.
    if (!qEnvironmentVariable("ALSOFT_CONF").endsWith(QLatin1String("/no-hrtf-data.conf")))
        QSKIP("needs an OpenAL Soft configuration without HRTF data sets");
    // The buffer asking for HRTF is still made, and plays panned.
    auto device = DirectX8::CreateLoopback(kRate)->DirectSoundCreate("");
    // The root object was a temporary and is already gone; the device goes on working without it.
    QVERIFY(device.ok());
    DSBUFFERDESC desc;
    desc.flags = DSBCAPS_CTRL3D;
    desc.algorithm3D = DS3DALG_HRTF_FULL;
    auto buffer = device.value()->CreateSoundBufferFromFile(noise_, desc);
    QVERIFY2(buffer.ok(), buffer.ok() ? "" : buffer.error().Describe().c_str());
    QVERIFY(!device.value()->HrtfEnabled());
    // Refusing HRTF changes only the virtualisation: the buffer still gets the resampler that goes
    // with full HRTF.
    QCOMPARE(buffer.value()->GetResamplerName().value(), std::string("23rd order Sinc"));
    VERIFY_OK(buffer.value()->Play(DSBPLAY_LOOPING));
    std::vector<float> stereo(2 * 2048);
    VERIFY_OK(device.value()->RenderLoopback(stereo));
    // The noise reaches 0.5 and the source sits at the listener's own position, so a peak above
    // 0.1 shows that sound really arrives.
    QVERIFY(*std::max_element(stereo.begin(), stereo.end()) > 0.1f);
}

void TestAudioPlatform::openedForAnAlgorithm()
{
    // Setup opens its device for the algorithm its second load asks for: HRTF from the start,
    // kept by the first load (the service's default), given up only by a buffer asking for
    // panning.
    for (const std::shared_ptr<DirectX8> &root :
         { DirectX8::CreateLoopback(kRate), DirectX8::Create() }) {
        // Runs once on a loopback device and once on the default output, as both must open in the
        // mode asked for.
        auto device = root->DirectSoundCreate("", DS3DALG_HRTF_LIGHT);
        QVERIFY2(device.ok(), device.ok() ? "" : device.error().Describe().c_str());
        QVERIFY(device.value()->HrtfEnabled());
        DSBUFFERDESC desc;
        desc.flags = DSBCAPS_CTRL3D;
        // This load names no algorithm, so it has no wish about HRTF and must leave it on.
        auto first = device.value()->CreateSoundBufferFromFile(noise_, desc);
        QVERIFY(first.ok());
        QVERIFY(device.value()->HrtfEnabled());
        QCOMPARE(first.value()->GetResamplerName().value(), std::string("Linear"));
        desc.algorithm3D = DS3DALG_NO_VIRTUALIZATION;
        // The buffer made here is released at once, yet HRTF stays off: the load itself switches
        // it.
        QVERIFY(device.value()->CreateSoundBufferFromFile(noise_, desc).ok());
        QVERIFY(!device.value()->HrtfEnabled());
    }
    // The algorithm given on opening is checked as well, and the error must name the call that
    // refused it.
    const auto unknown = DirectX8::CreateLoopback(kRate)->DirectSoundCreate("", "DS3DALG_NONE");
    QVERIFY(!unknown.ok());
    QCOMPARE(unknown.error().call, std::string("DirectSoundCreate"));
}

void TestAudioPlatform::defaultOutput()
{
    // The tests run with OpenAL Soft's null backend: a real, silent output.
    auto root = DirectX8::Create();
    auto device = root->DirectSoundCreate("");
    QVERIFY2(device.ok(), device.ok() ? "" : device.error().Describe().c_str());
    // It opens panning, so that only a buffer asking for HRTF costs a reset.
    QVERIFY(!device.value()->HrtfEnabled());
    DSBUFFERDESC desc;
    desc.flags = DSBCAPS_CTRL3D;
    desc.algorithm3D = DS3DALG_HRTF_FULL;
    auto buffer = device.value()->CreateSoundBufferFromFile(noise_, desc);
    QVERIFY2(buffer.ok(), buffer.ok() ? "" : buffer.error().Describe().c_str());
    // Started before the next load resets the device, so that the test can see below whether
    // playing survives the reset.
    VERIFY_OK(buffer.value()->Play(DSBPLAY_LOOPING));
    // A reset of an output device keeps its own format; HRTF follows the newest buffer.
    QVERIFY(device.value()->HrtfEnabled());
    desc.algorithm3D = DS3DALG_NO_VIRTUALIZATION;
    QVERIFY(device.value()->CreateSoundBufferFromFile(noise_, desc).ok());
    QVERIFY(!device.value()->HrtfEnabled());
    // The first buffer asked for HRTF and has lost it to the newer one, but it was not stopped by
    // the change.
    QVERIFY(buffer.value()->IsPlaying().value());
    // Exactly one stereo frame, so the refusal must concern the kind of device and not the size.
    float frame[2];
    const base::Status render = device.value()->RenderLoopback(frame);
    QVERIFY(!render.ok());
    QVERIFY(QString::fromStdString(render.error().reason).contains("only loopback"));
}

namespace {

// Two files of the same size that tell apart by their rate, and a longer one.
constexpr int kFrames = 2205;

// Sixteen-bit mono takes the same number of bytes at any rate, so two files with equal frame
// counts have equal sizes and differ in the rate they state.
bool WriteRate(const std::string &path, int rate, int frames = kFrames)
{
    return soundtest::WriteWav(path, SF_FORMAT_PCM_16, rate, 1, frames, soundtest::Sine(441, rate));
}

std::shared_ptr<DirectSoundSecondaryBuffer8> Load(DirectSound8 &device, const std::string &path)
{
    DSBUFFERDESC desc;
    desc.flags = DSBCAPS_CTRL3D;
    auto buffer = device.CreateSoundBufferFromFile(path, desc);
    // Null stands for a failed load; RateOf turns it into 0, which no expected rate equals.
    return buffer ? buffer.value() : nullptr;
}

/// The rate of the sound a load made from path, or 0 when it failed.
int RateOf(const std::shared_ptr<DirectSoundSecondaryBuffer8> &buffer)
{
    return buffer ? buffer->Format().samplesPerSec : 0;
}

} // namespace

void TestAudioPlatform::loadsOfOneFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("shared");
    // Rewritten with the same size and time, the file looks unchanged: the second load shows
    // the first one's sound, which proves it was neither read nor uploaded again.
    QTest::newRow("unchanged: the first upload is played") << "none" << true;
    QTest::newRow("modified later, same size") << "later" << false;
    QTest::newRow("another size, same time") << "size" << false;
    QTest::newRow("another file loaded in between") << "between" << false;
}

// Loads a file, rewrites it at another rate and loads it again. The rate of the second sound tells
// whether it came from the file or from the first upload.
void TestAudioPlatform::loadsOfOneFile()
{
    namespace fs = std::filesystem;
    QFETCH(QString, change);
    QFETCH(bool, shared);
    const std::string path = Path("loaded twice.wav");
    QVERIFY(WriteRate(path, 22050));
    // Kept so that the rewritten file can be given the same time again.
    const fs::file_time_type written = fs::last_write_time(path);
    auto device = DirectX8::CreateLoopback(kRate)->DirectSoundCreate("");
    QVERIFY(device.ok());
    const auto first = Load(*device.value(), path);
    QCOMPARE(RateOf(first), 22050);

    // Twice the frames make a file of another size; every other row keeps the size as it was.
    QVERIFY(WriteRate(path, 44100, change == "size" ? 2 * kFrames : kFrames));
    // Set explicitly in each row: the rewrite would otherwise carry a time of its own and always
    // look modified. One full second makes the later time differ even where file times are coarse.
    fs::last_write_time(path, change == "later" ? written + std::chrono::seconds(1) : written);
    if (change == "between")
        QCOMPARE(RateOf(Load(*device.value(), tone48k_)), kRate);
    const auto second = Load(*device.value(), path);
    // 22050 means the second load played the first one's upload although the file now says 44100.
    QCOMPARE(RateOf(second), shared ? 22050 : 44100);
    // Two sources; one buffer when the second load took the first one's.
    QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, shared ? 1 : 2, 2 }));
    // A buffer is handed on once, then dropped: the third load reads the file as it is.
    QCOMPARE(RateOf(Load(*device.value(), path)), 44100);
}

// The device holds on to the last loaded buffer for the next load of that file. Both orders of
// release must end with nothing left alive.
void TestAudioPlatform::keptBufferGoesLast_data()
{
    QTest::addColumn<bool>("deviceFirst");
    QTest::newRow("sources, then the device") << false;
    QTest::newRow("the device, then the sources") << true;
}

void TestAudioPlatform::keptBufferGoesLast()
{
    QFETCH(bool, deviceFirst);
    QCOMPARE(CountLiveObjects(), LiveObjects {});
    {
        auto device = DirectX8::CreateLoopback(kRate)->DirectSoundCreate("").value();
        auto buffer = Load(*device, noise_);
        QVERIFY(buffer);
        // The 3D buffer is a second handle on the same source, so the source lives until both this
        // and buffer are released.
        auto source3D = buffer->GetDirectSound3DBuffer().value();
        if (deviceFirst) {
            device.reset();
            buffer.reset();
            // The 3D buffer keeps its source and its buffer; nothing else holds them now.
            QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 1, 1 }));
            VERIFY_OK(source3D->SetPosition(2, 0, 0, DS3D_IMMEDIATE));
        } else {
            buffer.reset();
            source3D.reset();
            // The device still keeps the buffer for a next load of the file.
            QCOMPARE(CountLiveObjects(), (LiveObjects { 1, 1, 1, 0 }));
            // The device is still usable with all its sources gone: loading the same file once
            // more must succeed.
            QVERIFY(Load(*device, noise_));
        }
    }
    // Checked after the block, once the remaining handles have gone out of scope too.
    QCOMPARE(CountLiveObjects(), LiveObjects {});
}

// Supplies main() with an application object that needs no display.
QTEST_GUILESS_MAIN(TestAudioPlatform)
#include "tst_audio_platform.moc"
