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
#include "raw_openal.h"
#include "latency_probe.h"
#include "spectrum.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
    std::fprintf(stderr, "usage: raw_openal render|latency|play ...\n");
    return 2;
}
