// Test helpers: sound files through libsndfile, loopback rendering and simple measures.
#include "sound_test_support.h"

#include "spectrum.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <QtGlobal>
#include <sndfile.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

namespace soundtest {

// Samples are pulled in frame order as floats, and libsndfile converts them to the subtype. A
// failed open, a short write or a failed close gives false, so true means a complete file.
bool WriteWav(const std::string &path, int subtype, int rate, int channels, int frames,
              const SampleAt &sample)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> interleaved(static_cast<std::size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            interleaved[static_cast<std::size_t>(f) * channels + c] = sample(f, c);
    }
    const bool written = sf_writef_float(file, interleaved.data(), frames) == frames;
    // The close comes first in the expression, so the file is closed even after a short write.
    return sf_close(file) == 0 && written;
}

SampleAt Sine(double frequency, int rate, double amplitude)
{
    // The parameters are captured by value because the function outlives this call.
    return [=](int frame, int) {
        return static_cast<float>(amplitude
                                  * std::sin(2 * std::numbers::pi * frequency * frame / rate));
    };
}

SampleAt Noise(double amplitude)
{
    return [=](int frame, int) {
        // A hash of the frame number, so any frame can be asked for in any order.
        std::uint32_t x = static_cast<std::uint32_t>(frame) * 2654435761u + 12345u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        // Maps 0..4294967295 onto -amplitude..amplitude. The channel is ignored, so every channel
        // carries the same noise; at amplitude 0.5 its RMS is about -10.8 dB.
        return static_cast<float>(amplitude * (static_cast<double>(x) / 4294967295.0 * 2 - 1));
    };
}

base::Status Render(sound::DirectSound8 &device, int frames, Heard &heard)
{
    constexpr int kChunk = 256;
    heard.left.clear();
    heard.right.clear();
    std::vector<float> chunk(2 * kChunk);
    for (int done = 0; done < frames; done += kChunk) {
        // The last chunk may be short: 9600 frames are 37 chunks of 256 and one of 128. On failure
        // heard keeps the frames rendered before it.
        const int n = std::min(kChunk, frames - done);
        if (base::Status status = device.RenderLoopback(std::span(chunk.data(), 2 * n)); !status)
            return status;
        for (int i = 0; i < n; ++i) {
            heard.left.push_back(chunk[2 * i]);
            heard.right.push_back(chunk[2 * i + 1]);
        }
    }
    return base::Status::Ok();
}

base::Status RenderAfterStop(sound::DirectSound8 &device, int frames, Heard &heard)
{
    Heard fade;
    // The fade goes into a vector of its own and is dropped, so heard starts after it.
    if (base::Status status = Render(device, kStopFadeFrames, fade); !status)
        return status;
    return Render(device, frames, heard);
}

double RmsDb(const std::vector<float> &samples)
{
    double sum = 0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    // The tiny addend makes digital silence read -300 dB instead of minus infinity. The vector
    // must not be empty, or the mean is 0/0.
    return 10 * std::log10(sum / static_cast<double>(samples.size()) + 1e-30);
}

double LagMs(const Heard &heard, int rate, double maxLagMs)
{
    // The largest lag in frames: 2 ms at 48 kHz are 96.
    const int maxLag = static_cast<int>(maxLagMs * rate / 1000);
    const int n = static_cast<int>(heard.left.size());
    auto correlation = [&](int lag) {
        double value = 0;
        // Leaving maxLag frames out at both ends keeps i + lag inside the recording and sums the
        // same number of products for each lag, so the sums compare directly.
        for (int i = maxLag; i < n - maxLag; ++i)
            value += static_cast<double>(heard.left[i]) * heard.right[i + lag];
        return std::abs(value);
    };
    // Nearest lags first, so a silent ear (no peak at all) reads as no delay.
    int best = 0;
    double bestValue = correlation(0);
    for (int distance = 1; distance <= maxLag; ++distance) {
        for (int lag : { -distance, distance }) {
            const double value = correlation(lag);
            if (value > bestValue) {
                bestValue = value;
                best = lag;
            }
        }
    }
    return 1000.0 * best / rate;
}

double FrequencyHz(const std::vector<float> &samples, int rate)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Interpolates the crossing between two samples: from -0.1 to 0.3 it lies a quarter of
            // a frame after the first.
            const double at = static_cast<double>(i - 1)
                    + samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    // The first and last crossings enclose one period fewer than there are crossings: 500
    // crossings of a 1000 Hz tone at 48 kHz span 499 * 48 frames.
    return (crossings - 1) * rate / (last - first);
}

double BandDb(const std::vector<float> &samples, int rate, double fromHz, double toHz)
{
    constexpr std::size_t kSize = 4096;
    double energy = 0;
    std::vector<std::complex<double>> stretch(kSize);
    // An incomplete stretch at the end is left out, so fewer than 4096 samples read as -300 dB.
    // The energies are summed, so compare levels only between recordings of equal length.
    for (std::size_t start = 0; start + kSize <= samples.size(); start += kSize / 2) {
        for (std::size_t i = 0; i < kSize; ++i) {
            const double hann
                    = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kSize);
            stretch[i] = hann * samples[start + i];
        }
        bench::Fft(stretch);
        // The input is real, so the bins above the middle mirror those below. At 48 kHz a bin is
        // about 11.7 Hz wide.
        for (std::size_t bin = 0; bin <= kSize / 2; ++bin) {
            const double hz = static_cast<double>(bin) * rate / kSize;
            if (hz >= fromHz && hz < toHz)
                energy += std::norm(stretch[bin]);
        }
    }
    return 10 * std::log10(energy + 1e-30);
}

EngineReport AskTheEngine(int loopbackRate, bool hrtf)
{
    ALCdevice *device
            = loopbackRate == 0 ? alcOpenDevice(nullptr) : alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device)
        qFatal("OpenAL Soft opens no device");
    const ALCint hrtfAsked = hrtf ? ALC_TRUE : ALC_FALSE;
    const ALCint output[] = { ALC_HRTF_SOFT, hrtfAsked, 0 };
    // A loopback device has no hardware to take its format from, so rate, channels and sample type
    // must all be given; the default output is asked about HRTF alone.
    const ALCint loopback[] = { ALC_FREQUENCY,
                                loopbackRate,
                                ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_FLOAT_SOFT,
                                ALC_HRTF_SOFT,
                                hrtfAsked,
                                0 };
    ALCcontext *context = alcCreateContext(device, loopbackRate == 0 ? output : loopback);
    if (!context)
        qFatal("OpenAL Soft makes no context");
    EngineReport report;
    const ALCchar *name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    // The strings belong to the engine, so they are copied before the device closes.
    report.device = name ? name : "";
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &report.rate);
    alcGetIntegerv(device, ALC_HRTF_STATUS_SOFT, 1, &report.hrtfStatus);
    const ALCchar *set = alcGetString(device, ALC_HRTF_SPECIFIER_SOFT);
    report.hrtfSet = set ? set : "";
    // An error stays recorded until it is read, so one check covers all the queries above.
    if (alcGetError(device) != ALC_NO_ERROR)
        qFatal("OpenAL Soft does not report its device");
    // The context goes first: a device with a context left on it cannot be closed.
    alcDestroyContext(context);
    alcCloseDevice(device);
    return report;
}

base::Status InitialiseOnLoopback(sound::SoundScene &scene, const sound::SceneSettings &settings)
{
    return sound::InitialiseDirectSound(scene, settings,
                                        [] { return sound::DirectX8::CreateLoopback(kRate); });
}

base::Status HearTheStart(sound::SoundScene &scene, const std::string &folder,
                          const sound::QualityOptions &quality, const std::string &hrtf,
                          Heard &heard)
{
    sound::SceneSettings settings = StartSettings(folder);
    settings.quality = quality;
    settings.output.hrtf = hrtf;
    if (base::Status status = InitialiseOnLoopback(scene, settings); !status)
        return status;
    if (base::Status status = scene.BeginPlay(); !status)
        return status;
    // 2048 frames are about 43 ms, rendered only to be thrown away.
    Heard settling;
    if (base::Status status = Render(*scene.SoundDevice(), 2048, settling); !status)
        return status;
    return Render(*scene.SoundDevice(), kRate / 2, heard);
}

base::Status LoopbackScene::Build(const std::string &path, const std::string &algorithm)
{
    // Members are filled in step by step, so after a failure those made earlier remain set. The
    // sound is already looping when this succeeds, at the origin where the listener is.
    root = sound::DirectX8::CreateLoopback(rate);
    auto created = root->DirectSoundCreate("");
    if (!created)
        return created.error();
    device = created.value();
    // The data set is chosen before the first buffer is loaded, so a buffer that asks for HRTF
    // finds it in place.
    if (!hrtfSet.empty())
        if (base::Status chosen = device->ChooseHrtfDataSet(hrtfSet); !chosen)
            return chosen;

    sound::DSBUFFERDESC desc;
    desc.flags = sound::DSBCAPS_CTRL3D | sound::DSBCAPS_CTRLVOLUME;
    desc.algorithm3D = algorithm;
    auto loaded = device->CreateSoundBufferFromFile(path, desc);
    if (!loaded)
        return loaded.error();
    buffer = loaded.value();
    auto source3D = buffer->GetDirectSound3DBuffer();
    if (!source3D)
        return source3D.error();
    source = source3D.value();

    sound::DSBUFFERDESC primaryDesc;
    // The listener is only given out by a primary buffer made with DSBCAPS_CTRL3D. The primary
    // buffer itself is not kept; the listener works on without it.
    primaryDesc.flags = sound::DSBCAPS_PRIMARYBUFFER | sound::DSBCAPS_CTRL3D;
    auto primary = device->CreatePrimarySoundBuffer(primaryDesc);
    if (!primary)
        return primary.error();
    auto listener3D = primary.value()->GetDirectSound3DListener();
    if (!listener3D)
        return listener3D.error();
    listener = listener3D.value();
    return buffer->Play(sound::DSBPLAY_LOOPING);
}

base::Status LoopbackScene::Listen(int frames, Heard &heard)
{
    // About 21 ms are discarded, so call this after the setters whose effect is to be measured.
    // The sound plays on between calls rather than starting over.
    Heard settling;
    if (base::Status status = Render(*device, 1024, settling); !status)
        return status;
    return Render(*device, frames, heard);
}

} // namespace soundtest
