// Every checked OpenAL call names itself when the engine refuses it: OpenAL Soft's own error
// state, on a loopback device.
#include "audio_source.h"
#include "audio_types.h"
#include "checked_calls.h"
#include "openal_buffer.h"
#include "openal_context.h"
#include "openal_device.h"
#include "openal_source.h"

#include <QtTest>

#include <functional>
#include <vector>

using namespace sound;

using Call = std::function<base::Status()>;
// Both function types travel through QtTest's data tables as QVariant values, which needs them
// registered as metatypes at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Call)

/// One of the layer's operations on a buffer and its 3D controls.
struct LayerObjects
{
    // Both objects wrap the same OpenAlSource, so deleting its one engine name breaks the
    // operations of either.
    std::shared_ptr<DirectSoundSecondaryBuffer8> buffer;
    std::shared_ptr<DirectSound3DBuffer8> source;
};
using LayerCall = std::function<base::Status(LayerObjects &)>;
Q_DECLARE_METATYPE(LayerCall)

namespace {

/// A source name the engine never gave out.
constexpr ALuint kNoSource = 0xdead;
constexpr int kRate = 48000;

} // namespace

// Tests two levels: the checked openal:: calls directly, then the DirectSound-style layer built on
// them. A direct failure carries the engine call in error().call; a layer failure carries the
// layer's operation there and the engine call in error().reason.
class TestCheckedCalls : public QObject
{
    Q_OBJECT

private:
    // Opened once and shared by every test, so a test that changes its state has to put it back.
    std::shared_ptr<OpenAlDevice> device_;

    // Mono 32-bit float, so a frame is 1 * 32 / 8 = 4 bytes and a second is 48000 * 4 = 192000
    // bytes. The 480 samples last 10 ms.
    std::shared_ptr<const OpenAlBuffer> silence()
    {
        WAVEFORMATEX format;
        format.formatTag = WAVE_FORMAT_IEEE_FLOAT;
        format.channels = 1;
        format.samplesPerSec = kRate;
        format.blockAlign = 4;
        format.avgBytesPerSec = kRate * 4;
        format.bitsPerSample = 32;
        const std::vector<float> samples(480, 0.0f);
        auto buffer = OpenAlBuffer::Create(device_, samples, format);
        // QVERIFY returns from its function without a value, so it can't be used here; a failure
        // ends the whole run instead.
        if (!buffer)
            qFatal("%s", buffer.error().Describe().c_str());
        return buffer.value();
    }

private slots:
    void initTestCase()
    {
        auto device = OpenAlDevice::OpenLoopback(kRate);
        // error() is read only when there is no device. If this check fails, QtTest doesn't run
        // the tests that depend on device_.
        QVERIFY2(device, device ? "" : device.error().Describe().c_str());
        device_ = device.value();
    }
    void cleanupTestCase() { device_.reset(); }

    void namesItself_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("named");
        // The last row captures this array by value, because its lambda runs after this function
        // has returned.
        const ALfloat forward[3] = { 0, 0, -1 };
        auto row = [](const char *name, Call call, const char *named) {
            QTest::newRow(name) << call << QString(named);
        };
        row(
                "unknown distance model", [] { return openal::DistanceModel(0x7fff); },
                "alDistanceModel");
        row("negative speed of sound", [] { return openal::SpeedOfSound(-1); }, "alSpeedOfSound");
        row("negative Doppler factor", [] { return openal::DopplerFactor(-1); }, "alDopplerFactor");
        // From here on the arguments are legal and only the source name is bad. The expected text
        // includes the property, since one engine function sets many of them.
        row(
                "alSourcei on no source",
                [] { return openal::Sourcei(kNoSource, AL_SOURCE_RELATIVE, AL_FALSE); },
                "alSourcei(AL_SOURCE_RELATIVE)");
        row(
                "alSourcef on no source", [] { return openal::Sourcef(kNoSource, AL_GAIN, 1); },
                "alSourcef(AL_GAIN)");
        row(
                "alSource3f on no source",
                [] { return openal::Source3f(kNoSource, AL_POSITION, 0, 0, 0); },
                "alSource3f(AL_POSITION)");
        row(
                "alSourcefv on no source",
                [forward] { return openal::Sourcefv(kNoSource, AL_DIRECTION, forward); },
                "alSourcefv(AL_DIRECTION)");
    }

    void namesItself()
    {
        QFETCH(Call, call);
        QFETCH(QString, named);
        // OpenAL calls and alGetError() act on the current context, so the guard has to outlive
        // both the call and the final check.
        openal::ContextGuard guard(device_->Context());
        QVERIFY(guard.ok());
        const base::Status status = call();
        QVERIFY(!status);
        // For the AL_GAIN row, call is "alSourcef(AL_GAIN)" and the reason begins "OpenAL's
        // alSourcef(AL_GAIN) reported ".
        QCOMPARE(QString::fromStdString(status.error().call), named);
        // The engine's reason, and the call again in it.
        QVERIFY2(QString::fromStdString(status.error().reason)
                         .startsWith("OpenAL's " + named + " reported "),
                 status.error().Describe().c_str());
        // Reading the error cleared it: the next check starts afresh.
        QCOMPARE(alGetError(), AL_NO_ERROR);
    }

    // A new source is set up one checked call after another: the property the engine refuses
    // is the one named.
    void newSourceNamesTheRefusedProperty()
    {
        const std::shared_ptr<const OpenAlBuffer> buffer = silence();
        // With no source alive the engine is not asked: new sources take the factor as it is.
        QVERIFY(device_->SetRolloff(-1));
        const auto refused = OpenAlSource::Create(buffer, "Linear");
        // Restored before the result is checked: a failing QVERIFY returns at once and would leave
        // the shared device with a factor of -1.
        QVERIFY(device_->SetRolloff(1));
        QVERIFY(!refused);
        QCOMPARE(refused.error().call, std::string("alSourcef(AL_ROLLOFF_FACTOR)"));
        // A creation that fails halfway must not leave its source listed on the device.
        QVERIFY(device_->LiveSources().empty());
        // The same buffer now succeeds, which shows that the factor alone caused the refusal.
        const auto made = OpenAlSource::Create(buffer, "Linear");
        QVERIFY2(made, made ? "" : made.error().Describe().c_str());
    }

    // The layer's operations name themselves, and in their reason the engine's call that failed
    // with its property: here the engine's source is taken from under them.
    void layerNamesTheFailedCall_data()
    {
        QTest::addColumn<LayerCall>("call");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("named");
        const auto row = [](const char *operation, const LayerCall &call, const char *named) {
            QTest::newRow(operation) << call << QString(operation) << QString(named);
        };
        // Where an operation makes several engine calls, the row names the first one refused.
        // Setting the outer angle before the inner one would change the expected name here.
        row(
                "SetConeAngles", [](LayerObjects &o) { return o.source->SetConeAngles(0, 70, 0); },
                "alSourcef(AL_CONE_INNER_ANGLE)");
        // DirectSound volumes are in hundredths of a decibel: -500 is -5 dB.
        row(
                "SetConeOutsideVolume",
                [](LayerObjects &o) { return o.source->SetConeOutsideVolume(-500, 0); },
                "alSourcef(AL_CONE_OUTER_GAIN)");
        row(
                "SetPosition", [](LayerObjects &o) { return o.source->SetPosition(3, 0, 0, 0); },
                "alSourcefv(AL_POSITION)");
        row(
                "SetVelocity", [](LayerObjects &o) { return o.source->SetVelocity(1, 0, 0, 0); },
                "alSourcefv(AL_VELOCITY)");
        row(
                "SetConeOrientation",
                [](LayerObjects &o) { return o.source->SetConeOrientation(-3, 0, 0, 0); },
                "alSourcefv(AL_DIRECTION)");
        // Getters return a value or an error; status() reduces that to the type LayerCall returns.
        row(
                "GetConeAngles", [](LayerObjects &o) { return o.source->GetConeAngles().status(); },
                "alGetSourcef(AL_CONE_INNER_ANGLE)");
        row(
                "GetPosition", [](LayerObjects &o) { return o.source->GetPosition().status(); },
                "alGetSourcefv(AL_POSITION)");
        // Looping is set before the source is started, so that is where Play fails.
        row(
                "Play", [](LayerObjects &o) { return o.buffer->Play(DSBPLAY_LOOPING); },
                "alSourcei(AL_LOOPING)");
        // Stop and SetCurrentPosition both read the source's state first, so the failed call is a
        // query.
        row(
                "Stop", [](LayerObjects &o) { return o.buffer->Stop(); },
                "alGetSourcei(AL_SOURCE_STATE)");
        row(
                "SetCurrentPosition",
                [](LayerObjects &o) { return o.buffer->SetCurrentPosition(0); },
                "alGetSourcei(AL_SOURCE_STATE)");
        row(
                "SetVolume", [](LayerObjects &o) { return o.buffer->SetVolume(-10); },
                "alSourcef(AL_GAIN)");
        row(
                "GetVolume", [](LayerObjects &o) { return o.buffer->GetVolume().status(); },
                "alGetSourcef(AL_GAIN)");
        row(
                "GetResamplerName",
                [](LayerObjects &o) { return o.buffer->GetResamplerName().status(); },
                "alGetSourcei(AL_SOURCE_RESAMPLER_SOFT)");
    }
    void layerNamesTheFailedCall()
    {
        QFETCH(LayerCall, call);
        QFETCH(QString, operation);
        QFETCH(QString, named);
        // Made afresh for each row, because the row destroys the engine's source.
        const auto source = OpenAlSource::Create(silence(), "Linear");
        QVERIFY2(source, source ? "" : source.error().Describe().c_str());
        LayerObjects objects { std::make_shared<DirectSoundSecondaryBuffer8>(source.value(), ""),
                               std::make_shared<DirectSound3DBuffer8>(source.value()) };
        // Succeeds while the source exists, so the later failure can only come from the deletion.
        // The second run repeats the same arguments, so a setter that skipped unchanged values
        // would wrongly report success.
        QVERIFY(call(objects));
        {
            // Scoped so that the guard is gone before the operation runs again.
            openal::ContextGuard guard(device_->Context());
            QVERIFY(guard.ok());
            const ALuint id = source.value()->Id();
            alDeleteSources(1, &id);
            // Confirms the deletion and leaves no old error for the next checked call to pick up.
            QCOMPARE(alGetError(), AL_NO_ERROR);
        }
        const base::Status status = call(objects);
        QVERIFY(!status);
        // For SetVolume, call is "SetVolume" while the reason begins "OpenAL's alSourcef(AL_GAIN)
        // reported ".
        QCOMPARE(QString::fromStdString(status.error().call), operation);
        QVERIFY2(QString::fromStdString(status.error().reason)
                         .startsWith("OpenAL's " + named + " reported "),
                 status.error().Describe().c_str());
    }
};

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestCheckedCalls)
#include "tst_checked_calls.moc"
