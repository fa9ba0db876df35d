// Render cost and resampling quality of each quality option, through our layer on a loopback
// device at 48 kHz, against the same scene in plain OpenAL Soft calls (raw_openal, a process
// of its own) with the HRTF setting and resampler the option stands for.
#include "audio_platform.h"
#include "child.h"
#include "goal.h"
#include "spectrum.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunk = 1024;
constexpr int kSeconds = 10;
constexpr int kRepeats = 7;

// The layer adds nothing to OpenAL Soft's own mixing.
constexpr double kCostGoal = 1.05;
// The layer's output is as clean as OpenAL Soft's with the same resampler.
constexpr double kCleanGoalDb = 1.0;

struct Quality
{
    const char *label;
    const char *algorithm; // the 3D algorithm name the option asks the layer for
    bool hrtf; // what the option stands for in OpenAL Soft
    const char *resampler; // empty for OpenAL Soft's default
};
constexpr Quality kQualities[] = {
    { "first load (no algorithm)", "", false, "" },
    { "Low", sound::DS3DALG_NO_VIRTUALIZATION, false, "" },
    { "Medium", sound::DS3DALG_HRTF_LIGHT, true, "Linear" },
    { "High", sound::DS3DALG_HRTF_FULL, true, "23rd order Sinc" },
};

struct Motion
{
    const char *label;
    float velocity;
};
constexpr Motion kMotions[] = { { "still", 0 }, { "receding, Doppler 10", 10 } };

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
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / kRate));
    const bool written = sf_writef_float(file, samples.data(), kRate) == kRate;
    return sf_close(file) == 0 && written;
}

double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// What one render produced: its CPU time and how clean the tone came out.
struct Rendered
{
    double cpuMs = 0;
    double spuriousDb = 0;
    double peakHz = 0;
};

bool Fail(const base::Error &error)
{
    std::fprintf(stderr, "%s\n", error.Describe().c_str());
    return false;
}

bool Check(const base::Status &status)
{
    return status.ok() || Fail(status.error());
}

/// A looping source through our layer at (3, 0, 0) with the given velocity, Doppler factor 10.
bool ThroughLayer(const std::string &path, const Quality &quality, float velocityX, int seconds,
                  Rendered &run)
{
    const auto root = sound::DirectX8::CreateLoopback(kRate);
    auto made = root->DirectSoundCreate("");
    if (!made)
        return Fail(made.error());
    const auto &device = made.value();
    sound::DSBUFFERDESC desc;
    desc.flags = sound::DSBCAPS_CTRL3D;
    desc.algorithm3D = quality.algorithm;
    auto loaded = device->CreateSoundBufferFromFile(path, desc);
    if (!loaded)
        return Fail(loaded.error());
    const auto &buffer = loaded.value();
    auto source = buffer->GetDirectSound3DBuffer();
    sound::DSBUFFERDESC primaryDesc;
    primaryDesc.flags = sound::DSBCAPS_PRIMARYBUFFER | sound::DSBCAPS_CTRL3D;
    auto primary = device->CreatePrimarySoundBuffer(primaryDesc);
    if (!source || !primary)
        return Fail(!source ? source.error() : primary.error());
    auto listener = primary.value()->GetDirectSound3DListener();
    if (!listener)
        return Fail(listener.error());
    if (!Check(source.value()->SetPosition(3, 0, 0, 0))
        || !Check(source.value()->SetVelocity(velocityX, 0, 0, 0))
        || !Check(listener.value()->SetDopplerFactor(10, 0))
        || !Check(buffer->Play(sound::DSBPLAY_LOOPING)))
        return false;

    // Memory touched and the first mixes made before the clock starts: a fresh process would
    // otherwise pay for its first pages and the engine's first-use set-up inside the figure.
    std::vector<float> right(std::size_t(seconds) * kRate);
    std::vector<float> chunk(std::size_t(2) * kChunk);
    for (int warm = 0; warm < 10; ++warm) {
        if (!Check(device->RenderLoopback(chunk)))
            return false;
    }
    const double start = CpuMs();
    for (std::size_t done = 0; done + kChunk <= right.size(); done += kChunk) {
        if (!Check(device->RenderLoopback(chunk)))
            return false;
        for (std::size_t i = 0; i < kChunk; ++i)
            right[done + i] = chunk[2 * i + 1];
    }
    run.cpuMs = CpuMs() - start;
    std::tie(run.spuriousDb, run.peakHz) = bench::Spurious(right, kRate);
    return true;
}

/// The same scene in raw_openal's own process.
bool ThroughOpenAl(const Quality &quality, float velocityX, double frequency, int seconds,
                   Rendered &run)
{
    const auto child = bench::RunChild(VIRELDA_RAW_OPENAL,
                                       { "render", quality.hrtf ? "1" : "0", quality.resampler,
                                         std::to_string(velocityX), "10", std::to_string(frequency),
                                         std::to_string(seconds) });
    return child
            && std::sscanf(child->output.c_str(), "%lf %lf %lf", &run.cpuMs, &run.spuriousDb,
                           &run.peakHz)
            == 3;
}

int Measure(const std::string &folder)
{
    const std::string tone1k = folder + "/tone1k.wav";
    const std::string tone12k = folder + "/tone12k.wav";
    if (!WriteTone(tone1k, 1000) || !WriteTone(tone12k, 12000)) {
        std::fprintf(stderr, "cannot write the test tones in %s\n", folder.c_str());
        return 1;
    }

    // Best of the repeats; every option in each round, so that drifts of the machine touch
    // them all alike.
    struct Cost
    {
        double layer = 1e300;
        double raw = 1e300;
    };
    Cost costs[std::size(kQualities)][std::size(kMotions)];
    for (int r = 0; r < kRepeats; ++r) {
        for (std::size_t q = 0; q < std::size(kQualities); ++q) {
            for (std::size_t m = 0; m < std::size(kMotions); ++m) {
                Rendered layer, raw;
                if (!ThroughLayer(tone1k, kQualities[q], kMotions[m].velocity, kSeconds, layer)
                    || !ThroughOpenAl(kQualities[q], kMotions[m].velocity, 1000, kSeconds, raw))
                    return 1;
                costs[q][m].layer = std::min(costs[q][m].layer, layer.cpuMs);
                costs[q][m].raw = std::min(costs[q][m].raw, raw.cpuMs);
            }
        }
    }
    bench::Table table("render " + std::to_string(kSeconds)
                               + " s of one looping 1 kHz source at (3, 0, 0), CPU, best of "
                               + std::to_string(kRepeats),
                       "layer", "raw OpenAL Soft");
    for (std::size_t q = 0; q < std::size(kQualities); ++q) {
        for (std::size_t m = 0; m < std::size(kMotions); ++m)
            table.Row(std::string(kQualities[q].label) + ", " + kMotions[m].label,
                      costs[q][m].layer, costs[q][m].raw, "ms", kCostGoal);
    }
    table.Print();

    // Doppler pitches the sound through each source's resampler: a high tone shows how much
    // of the output is images and aliases rather than the pitched tone.
    std::printf("\n| 12 kHz tone at (3, 0, 0), Doppler 10: power outside the tone's peak | "
                "layer | raw OpenAL Soft | difference | goal | |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Quality &quality : kQualities) {
        for (const auto &[label, velocity] :
             { std::pair("approaching (x1.411)", -10.0f), std::pair("receding (x0.774)", 10.0f) }) {
            Rendered layer, raw;
            if (!ThroughLayer(tone12k, quality, velocity, 2, layer)
                || !ThroughOpenAl(quality, velocity, 12000, 2, raw))
                return 1;
            const double difference = layer.spuriousDb - raw.spuriousDb;
            const bool close = std::abs(difference) <= kCleanGoalDb;
            std::printf("| %s, %s | %.1f dB @ %.0f Hz | %.1f dB @ %.0f Hz | %+.1f dB | within "
                        "%.0f dB | %s |\n",
                        quality.label, label, layer.spuriousDb, layer.peakHz, raw.spuriousDb,
                        raw.peakHz, difference, kCleanGoalDb, close ? "met" : "missed");
        }
    }
    return 0;
}

} // namespace

int main()
{
    bench::StayOnThisCore();
    char pattern[] = "/tmp/virelda-bench-XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder) {
        std::perror("bench_render: mkdtemp");
        return 1;
    }
    try {
        const int code = Measure(folder);
        std::filesystem::remove_all(folder);
        return code;
    } catch (const std::exception &exception) {
        std::fprintf(stderr, "bench_render: %s\n", exception.what());
        return 1;
    }
}
