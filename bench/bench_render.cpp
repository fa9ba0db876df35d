// Render cost and resampling quality of each 3D algorithm, through our layer and through
// OpenAL Soft directly, on loopback devices at 48 kHz. Run by hand; nothing checks it.
#include "audio_platform.h"
#include "raw_openal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunk = 1024;
constexpr int kSeconds = 10;
constexpr int kRepeats = 5;

struct Algorithm
{
    const char *name;
    bool hrtf;
    const char *resampler; // what the layer should pick; empty for the default
};
constexpr Algorithm kAlgorithms[] = {
    { "", false, "" },
    { sound::DS3DALG_NO_VIRTUALIZATION, false, "" },
    { sound::DS3DALG_HRTF_LIGHT, true, "Linear" },
    { sound::DS3DALG_HRTF_FULL, true, "23rd order Sinc" },
};

bool WriteTone(const std::string &path, double frequency)
{
    SF_INFO info {};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(kRate);
    for (int i = 0; i < kRate; ++i)
        samples[i]
                = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / kRate));
    const bool written = sf_writef_float(file, samples.data(), kRate) == kRate;
    return sf_close(file) == 0 && written;
}

double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/// What one render of one setup produced.
struct Run
{
    double cpuMs = 0;
    std::vector<float> right;
};

/// A source through our layer, at (3, 0, 0) with the given velocity and Doppler factor.
struct LayerSetup
{
    std::shared_ptr<sound::DirectX8> root = sound::DirectX8::CreateLoopback(kRate);
    std::shared_ptr<sound::DirectSound8> device;
    std::shared_ptr<sound::DirectSoundSecondaryBuffer8> buffer;

    bool Build(const std::string &path, const Algorithm &algorithm, float velocityX, float doppler)
    {
        auto made = root->DirectSoundCreate("");
        if (!made)
            return Fail(made.error());
        device = made.value();
        sound::DSBUFFERDESC desc;
        desc.flags = sound::DSBCAPS_CTRL3D;
        desc.algorithm3D = algorithm.name;
        auto loaded = device->CreateSoundBufferFromFile(path, desc);
        if (!loaded)
            return Fail(loaded.error());
        buffer = loaded.value();
        auto source = buffer->GetDirectSound3DBuffer().value();
        sound::DSBUFFERDESC primaryDesc;
        primaryDesc.flags = sound::DSBCAPS_PRIMARYBUFFER | sound::DSBCAPS_CTRL3D;
        auto listener = device->CreatePrimarySoundBuffer(primaryDesc)
                                .value()
                                ->GetDirectSound3DListener()
                                .value();
        return Check(source->SetPosition(3, 0, 0, 0))
                && Check(source->SetVelocity(velocityX, 0, 0, 0))
                && Check(listener->SetDopplerFactor(doppler, 0))
                && Check(buffer->Play(sound::DSBPLAY_LOOPING));
    }
    Run Render(int frames)
    {
        Run run;
        std::vector<float> chunk(2 * kChunk);
        const double start = CpuMs();
        for (int done = 0; done < frames; done += kChunk) {
            if (!Check(device->RenderLoopback(chunk)))
                break;
            for (int i = 0; i < kChunk; ++i)
                run.right.push_back(chunk[2 * i + 1]);
        }
        run.cpuMs = CpuMs() - start;
        return run;
    }
    static bool Check(const sound::Status &status) { return status.ok() || Fail(status.error()); }
    static bool Fail(const sound::Error &error)
    {
        std::fprintf(stderr, "%s\n", error.Describe().c_str());
        return false;
    }
};

/// The same scene in plain OpenAL Soft calls, as a baseline for the layer's own cost.
struct RawSetup
{
    RawScene scene;

    bool Build(const std::vector<float> &tone, const Algorithm &algorithm, float velocityX,
               float doppler)
    {
        return scene.Build(tone, kRate, algorithm.hrtf, algorithm.resampler, velocityX, doppler);
    }
    Run Render(int frames)
    {
        Run run;
        std::vector<float> chunk(2 * kChunk);
        const double start = CpuMs();
        for (int done = 0; done < frames; done += kChunk) {
            scene.Render(chunk);
            for (int i = 0; i < kChunk; ++i)
                run.right.push_back(chunk[2 * i + 1]);
        }
        run.cpuMs = CpuMs() - start;
        return run;
    }
};

void Fft(std::vector<std::complex<double>> &a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / len);
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

/// Power outside the tone's own peak, relative to the tone, in dB (lower is cleaner), and
/// the peak's frequency.
std::pair<double, double> Spurious(const std::vector<float> &samples)
{
    constexpr std::size_t kSize = 1 << 16;
    const std::size_t offset = samples.size() - kSize; // past any ramp at the start
    std::vector<std::complex<double>> spectrum(kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kSize - 1));
        spectrum[i] = samples[offset + i] * hann;
    }
    Fft(spectrum);
    std::vector<double> power(kSize / 2);
    for (std::size_t i = 0; i < kSize / 2; ++i)
        power[i] = std::norm(spectrum[i]);
    const std::size_t peak = std::max_element(power.begin() + 1, power.end()) - power.begin();
    double tone = 0;
    double rest = 0;
    for (std::size_t i = 1; i < power.size(); ++i)
        (i + 8 >= peak && i <= peak + 8 ? tone : rest) += power[i];
    return { 10 * std::log10(rest / tone), static_cast<double>(peak) * kRate / kSize };
}

const char *Label(const Algorithm &algorithm)
{
    return *algorithm.name ? algorithm.name : "\"\" (default)";
}

} // namespace

int main()
{
    const auto folder = std::filesystem::temp_directory_path() / "virelda-bench";
    std::filesystem::create_directories(folder);
    const std::string tone1k = (folder / "tone1k.wav").string();
    const std::string tone12k = (folder / "tone12k.wav").string();
    if (!WriteTone(tone1k, 1000) || !WriteTone(tone12k, 12000)) {
        std::fprintf(stderr, "cannot write the test tones in %s\n", folder.c_str());
        return 1;
    }
    std::vector<float> rawTone(kRate);
    for (int i = 0; i < kRate; ++i)
        rawTone[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / kRate));

    // Every algorithm in each round, so that drifts of the machine touch them all alike.
    struct Cost
    {
        double layer = 1e300;
        double raw = 1e300;
    };
    constexpr float kMotions[] = { 0.0f, 10.0f }; // still, and receding (pitch 0.774)
    Cost costs[std::size(kAlgorithms)][std::size(kMotions)];
    for (int r = 0; r < kRepeats; ++r) {
        for (std::size_t a = 0; a < std::size(kAlgorithms); ++a) {
            for (std::size_t m = 0; m < std::size(kMotions); ++m) {
                Cost &cost = costs[a][m];
                {
                    LayerSetup layer;
                    if (!layer.Build(tone1k, kAlgorithms[a], kMotions[m], 10))
                        return 1;
                    cost.layer = std::min(cost.layer, layer.Render(kSeconds * kRate).cpuMs);
                }
                RawSetup raw;
                if (!raw.Build(rawTone, kAlgorithms[a], kMotions[m], 10)) {
                    std::fprintf(stderr, "raw OpenAL setup failed\n");
                    return 1;
                }
                cost.raw = std::min(cost.raw, raw.Render(kSeconds * kRate).cpuMs);
            }
        }
    }
    std::printf("Render cost: %d s of one looping 1 kHz source at (3, 0, 0), 48 kHz stereo, "
                "%d-frame chunks, CPU time, best of %d\n",
                kSeconds, kChunk, kRepeats);
    std::printf("%-28s %-22s %10s %10s %7s %13s\n", "algorithm", "motion", "layer ms", "raw ms",
                "ratio", "CPU ms per s");
    for (std::size_t a = 0; a < std::size(kAlgorithms); ++a) {
        for (std::size_t m = 0; m < std::size(kMotions); ++m) {
            const Cost &cost = costs[a][m];
            std::printf("%-28s %-22s %10.2f %10.2f %7.3f %13.3f\n", Label(kAlgorithms[a]),
                        kMotions[m] == 0 ? "still" : "receding, Doppler 10", cost.layer, cost.raw,
                        cost.layer / cost.raw, cost.layer / kSeconds);
        }
    }

    // Doppler pitches the sound through each source's resampler: a high tone shows how much
    // of the output is images and aliases rather than the pitched tone.
    std::printf("\nResampling: 12 kHz tone at (3, 0, 0), Doppler factor 10; power outside the "
                "tone's peak, relative to it\n");
    std::printf("%-28s %22s %22s\n", "algorithm", "approaching (x1.411)", "receding (x0.774)");
    for (const Algorithm &algorithm : kAlgorithms) {
        std::printf("%-28s", Label(algorithm));
        for (float velocity : { -10.0f, 10.0f }) {
            LayerSetup layer;
            if (!layer.Build(tone12k, algorithm, velocity, 10))
                return 1;
            const auto [db, hz] = Spurious(layer.Render(2 * kRate).right);
            std::printf(" %9.1f dB @ %7.0f Hz", db, hz);
        }
        std::printf("\n");
    }
    std::filesystem::remove_all(folder);
    return 0;
}
