// The benchmarks' reference: the program's sound work done in plain OpenAL Soft calls, in a
// process of its own that loads nothing else. One mode per benchmark:
//   raw_openal render HRTF RESAMPLER VELOCITY DOPPLER FREQUENCY SECONDS
//       renders a looping tone at (3, 0, 0) on a loopback device at 48 kHz; prints the CPU ms
//       of the rendering, the power outside the tone's peak (dB) and the peak's frequency
//   raw_openal latency
//       prints the frames from moving a panned source to the left until the output shows it
//   raw_openal play
//       plays a looping tone like the program's sound on the default output, as Medium
//       quality does (HRTF, linear resampling), until it is stopped
//   raw_openal initialise FILE
//       sets up the program's scene from FILE on the default output twice, the second
//       replacing the first (its device closed), as Initialise does with the start settings;
//       prints the CPU ms of this thread for each
#include "raw_openal.h"
#include "latency_probe.h"
#include "spectrum.h"

#include <sndfile.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunk = 1024;

std::vector<float> Tone(double frequency, int rate, int frames)
{
    std::vector<float> tone(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return tone;
}

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

int Render(bool hrtf, const std::string &resampler, float velocity, float doppler, double frequency,
           int seconds)
{
    RawScene scene;
    if (!scene.OpenLoopback(kRate, hrtf)
        || !scene.Play(Tone(frequency, kRate, kRate), kRate, resampler, velocity, doppler))
        return 1;
    // Memory touched and the first mixes made before the clock starts: a fresh process would
    // otherwise pay for its first pages and the engine's first-use set-up inside the figure.
    std::vector<float> right(std::size_t(seconds) * kRate);
    std::vector<float> chunk(std::size_t(2) * kChunk);
    for (int warm = 0; warm < 10; ++warm) {
        scene.Render(chunk);
    }
    const double start = CpuMs();
    for (std::size_t done = 0; done + kChunk <= right.size(); done += kChunk) {
        scene.Render(chunk);
        for (std::size_t i = 0; i < kChunk; ++i)
            right[done + i] = chunk[2 * i + 1];
    }
    const double cpu = CpuMs() - start;
    const auto [db, hz] = bench::Spurious(right, kRate);
    std::printf("%.3f %.2f %.1f\n", cpu, db, hz);
    return 0;
}

int Latency()
{
    RawScene scene;
    if (!scene.OpenLoopback(bench::kLatencyRate, false)
        || !scene.Play(Tone(1000, bench::kLatencyRate, bench::kLatencyRate / 2),
                       bench::kLatencyRate, ""))
        return 1;
    std::printf(
            "%d\n",
            bench::FramesUntilLeftLouder([&](std::span<float> out) { scene.Render(out); },
                                         [&] { alSource3f(scene.source, AL_POSITION, -3, 0, 0); }));
    return 0;
}

int Play()
{
    RawScene scene;
    if (!scene.OpenDefault()) {
        std::fprintf(stderr, "raw_openal: no output device\n");
        return 1;
    }
    // As long and as fast as the program's own sound.
    constexpr int kSoundRate = 44100;
    if (!scene.Play(Tone(660, kSoundRate, kSoundRate * 35 / 100), kSoundRate, "Linear")) {
        std::fprintf(stderr, "raw_openal: the source does not play\n");
        return 1;
    }
    std::printf("playing\n");
    std::fflush(stdout);
    // Until a signal ends the process; the mixer runs on OpenAL Soft's own thread.
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    int signal = 0;
    sigwait(&all, &signal);
    return 0;
}

/// The least a setup does: the file read once and made mono, the default output with HRTF, one
/// buffer and source, the listener facing forward, the cone, the place and the volume.
bool SetUp(const char *file, RawScene &scene)
{
    SF_INFO info {};
    SNDFILE *sound = sf_open(file, SFM_READ, &info);
    if (!sound || info.channels < 1)
        return false;
    std::vector<float> frames(std::size_t(info.frames) * std::size_t(info.channels));
    const sf_count_t read = sf_readf_float(sound, frames.data(), info.frames);
    sf_close(sound);
    if (read != info.frames)
        return false;
    std::vector<float> mono(std::size_t(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[i * std::size_t(info.channels) + std::size_t(c)];
        mono[i] = sum / float(info.channels);
    }
    if (!scene.OpenDefault())
        return false;
    alGenBuffers(1, &scene.buffer);
    alBufferData(scene.buffer, AL_FORMAT_MONO_FLOAT32, mono.data(),
                 static_cast<ALsizei>(mono.size() * sizeof(float)), info.samplerate);
    alGenSources(1, &scene.source);
    alSourcei(scene.source, AL_BUFFER, static_cast<ALint>(scene.buffer));
    const ALfloat orientation[] = { 0, 0, -1, 0, 1, 0 };
    alListenerfv(AL_ORIENTATION, orientation);
    alSourcef(scene.source, AL_CONE_INNER_ANGLE, 0);
    alSourcef(scene.source, AL_CONE_OUTER_ANGLE, 70);
    alSourcef(scene.source, AL_CONE_OUTER_GAIN, 0.5623f);
    alSource3f(scene.source, AL_DIRECTION, 0, 0, -1);
    alSource3f(scene.source, AL_POSITION, 3, 0, 0);
    alSourcef(scene.source, AL_GAIN, 1.0f);
    return alGetError() == AL_NO_ERROR;
}

int Initialise(const char *file)
{
    double ms[2] = {};
    std::unique_ptr<RawScene> built;
    for (double &each : ms) {
        auto scene = std::make_unique<RawScene>();
        const double start = ThreadCpuMs();
        if (!SetUp(file, *scene)) {
            std::fprintf(stderr, "raw_openal: the scene could not be set up from %s\n", file);
            return 1;
        }
        // A setup on a built scene replaces it, as Initialise does: the old one goes too.
        built = std::move(scene);
        each = ThreadCpuMs() - start;
    }
    std::printf("%.3f %.3f\n", ms[0], ms[1]);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && argc == 8)
        return Render(std::string(argv[2]) == "1", argv[3], std::strtof(argv[4], nullptr),
                      std::strtof(argv[5], nullptr), std::strtod(argv[6], nullptr),
                      std::atoi(argv[7]));
    if (mode == "latency" && argc == 2)
        return Latency();
    if (mode == "play" && argc == 2)
        return Play();
    if (mode == "initialise" && argc == 3)
        return Initialise(argv[2]);
    std::fprintf(stderr, "usage: raw_openal render|latency|play|initialise ...\n");
    return 2;
}
