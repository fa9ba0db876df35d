// Every checked OpenAL call names itself when the engine refuses it: OpenAL Soft's own error
// state, on a loopback device.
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
Q_DECLARE_METATYPE(Call)

namespace {

/// A source name the engine never gave out.
constexpr ALuint kNoSource = 0xdead;
constexpr int kRate = 48000;

} // namespace

class TestCheckedCalls : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<OpenAlDevice> device_;

private slots:
    void initTestCase()
    {
        auto device = OpenAlDevice::OpenLoopback(kRate);
        QVERIFY2(device, device ? "" : device.error().Describe().c_str());
        device_ = device.value();
    }
    void cleanupTestCase() { device_.reset(); }

    void namesItself_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("named");
        const ALfloat forward[3] = { 0, 0, -1 };
        auto row = [](const char *name, Call call, const char *named) {
            QTest::newRow(name) << call << QString(named);
        };
        row(
                "unknown distance model", [] { return openal::DistanceModel(0x7fff); },
                "alDistanceModel");
        row("negative speed of sound", [] { return openal::SpeedOfSound(-1); }, "alSpeedOfSound");
        row("negative Doppler factor", [] { return openal::DopplerFactor(-1); }, "alDopplerFactor");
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
        openal::ContextGuard guard(device_->Context());
        QVERIFY(guard.ok());
        const base::Status status = call();
        QVERIFY(!status);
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
        WAVEFORMATEX format;
        format.formatTag = WAVE_FORMAT_IEEE_FLOAT;
        format.channels = 1;
        format.samplesPerSec = kRate;
        format.blockAlign = 4;
        format.avgBytesPerSec = kRate * 4;
        format.bitsPerSample = 32;
        const std::vector<float> silence(480, 0.0f);
        auto buffer = OpenAlBuffer::Create(device_, silence, format);
        QVERIFY2(buffer, buffer ? "" : buffer.error().Describe().c_str());
        // With no source alive the engine is not asked: new sources take the factor as it is.
        QVERIFY(device_->SetRolloff(-1));
        const auto refused = OpenAlSource::Create(buffer.value(), "Linear");
        QVERIFY(device_->SetRolloff(1));
        QVERIFY(!refused);
        QCOMPARE(refused.error().call, std::string("alSourcef(AL_ROLLOFF_FACTOR)"));
        QVERIFY(device_->LiveSources().empty());
        const auto made = OpenAlSource::Create(buffer.value(), "Linear");
        QVERIFY2(made, made ? "" : made.error().Describe().c_str());
    }
};

QTEST_GUILESS_MAIN(TestCheckedCalls)
#include "tst_checked_calls.moc"
