// Cost of one "Initialise" through the real InitialiseDirectSound on a loopback device, against
// the least any Initialise must do: read the file once with the layer's reader and fill one
// engine buffer for both loads, in plain OpenAL Soft calls. Each run is a fresh process, so the
// peak memory is that run's own.
//   bench_initialise [ROUNDS_SMALL [ROUNDS_LARGE]]
#include "child.h"
#include "goal.h"
#include "sound_file.h"
#include "sound_scene.h"
#include "start_settings.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;

// Initialise against this reference with the large file before it read the file only once
// and made one engine buffer (the layer as of 5b3d2ee, on the development machine, three runs
// of 5: 2.01 to 2.06). The goal is at most 0.55 of that.
constexpr double kTimeRatioBefore = 2.04;
constexpr double kTimeGoal = 0.55 * kTimeRatioBefore;
// One decoded copy at a time: no more memory at the peak than the reference, which holds one.
constexpr double kMemoryGoal = 1.05;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

std::string SoundPath(const std::string &folder)
{
    return soundtest::StartSettings(folder).soundFile;
}

int RunInitialise(const std::string &folder)
{
    sound::SoundScene scene;
    const double start = NowMs();
    const base::Status status
            = sound::InitialiseDirectSound(scene, soundtest::StartSettings(folder),
                                           [] { return sound::DirectX8::CreateLoopback(kRate); });
    const double ms = NowMs() - start;
    if (!status.ok()) {
        std::fprintf(stderr, "%s\n", status.error().Describe().c_str());
        return 1;
    }
    std::printf("%.3f\n", ms);
    return 0;
}

/// The least an Initialise can do, in plain OpenAL Soft calls: one read, a loopback device with
/// HRTF, one engine buffer of the samples and the two loads' sources playing from it.
int RunReference(const std::string &folder)
{
    const double start = NowMs();
    const auto sound = sound::ReadSoundFile(SoundPath(folder));
    if (!sound) {
        std::fprintf(stderr, "%s\n", sound.error().Describe().c_str());
        return 1;
    }
    const std::vector<float> &mono = sound.value().mono;
    const int rate = sound.value().format.samplesPerSec;

    ALCdevice *device = alcLoopbackOpenDeviceSOFT(nullptr);
    const ALCint attributes[] = { ALC_FREQUENCY,
                                  kRate,
                                  ALC_FORMAT_CHANNELS_SOFT,
                                  ALC_STEREO_SOFT,
                                  ALC_FORMAT_TYPE_SOFT,
                                  ALC_FLOAT_SOFT,
                                  ALC_HRTF_SOFT,
                                  ALC_TRUE,
                                  0 };
    ALCcontext *context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        std::fprintf(stderr, "the reference's loopback device could not be opened\n");
        return 1;
    }
    ALuint buffer = 0;
    ALuint sources[2] = {};
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, mono.data(),
                 static_cast<ALsizei>(mono.size() * sizeof(float)), rate);
    alGenSources(2, sources);
    for (const ALuint source : sources)
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSource3f(sources[1], AL_POSITION, 3, 0, 0);
    alSourcef(sources[1], AL_GAIN, 1.0f);
    const bool ok = alGetError() == AL_NO_ERROR;
    const double ms = NowMs() - start;

    alDeleteSources(2, sources);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    if (!ok) {
        std::fprintf(stderr, "the reference's OpenAL calls failed\n");
        return 1;
    }
    std::printf("%.3f\n", ms);
    return 0;
}

/// A mono 16-bit file of the given length at 192 kHz: a quiet tone, written in pieces.
bool WriteLongSound(const std::string &path, long long frames)
{
    constexpr int kFileRate = 192000;
    SF_INFO info {};
    info.samplerate = kFileRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> second(kFileRate);
    for (int i = 0; i < kFileRate; ++i)
        second[std::size_t(i)] = static_cast<short>(
                std::lround(3000 * std::sin(2 * std::numbers::pi * 440 * i / kFileRate)));
    bool written = true;
    for (long long done = 0; done < frames && written; done += kFileRate) {
        const sf_count_t count = std::min<sf_count_t>(kFileRate, frames - done);
        written = sf_writef_short(file, second.data(), count) == count;
    }
    return sf_close(file) == 0 && written;
}

/// What one fresh process took: the time it reported and its peak resident memory.
struct Sample
{
    double ms = 0;
    double peakMb = 0;
};

bool RunChild(const char *self, const char *mode, const std::string &folder, Sample &sample)
{
    const auto run = bench::RunChild(self, { mode, folder });
    if (!run || std::sscanf(run->output.c_str(), "%lf", &sample.ms) != 1) {
        std::fprintf(stderr, "bench_initialise: the %s run on %s failed\n", mode, folder.c_str());
        return false;
    }
    sample.peakMb = run->peakMb;
    return true;
}

struct Case
{
    const char *label;
    std::string folder;
    int rounds;
    bool timeGoal; // the small file's time is the device's, which reading once cannot change
};

bool Measure(const char *self, const Case &test, bench::Table &table)
{
    std::vector<double> ownMs, ownMb, refMs, refMb;
    // Alternate, so that a slow moment of the machine hits both alike.
    for (int i = 0; i < test.rounds; ++i) {
        Sample own, reference;
        if (!RunChild(self, "initialise", test.folder, own)
            || !RunChild(self, "reference", test.folder, reference))
            return false;
        ownMs.push_back(own.ms);
        ownMb.push_back(own.peakMb);
        refMs.push_back(reference.ms);
        refMb.push_back(reference.peakMb);
    }
    const std::string what
            = std::string(test.label) + " (median of " + std::to_string(test.rounds) + ")";
    table.Row(what + ": time", bench::Median(ownMs), bench::Median(refMs), "ms",
              test.timeGoal ? std::optional(kTimeGoal) : std::nullopt);
    table.Row(what + ": peak memory", bench::Median(ownMb), bench::Median(refMb), "MB",
              kMemoryGoal);
    return true;
}

int Run(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "initialise")
        return RunInitialise(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "reference")
        return RunReference(argv[2]);

    const int smallRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int largeRounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    // The long file is written at run time, into a folder of its own, under the program's name.
    char pattern[] = "/tmp/virelda-bench-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) {
        std::perror("bench_initialise: mkdtemp");
        return 1;
    }
    const std::string folder = made;
    constexpr long long kLongFrames = sound::kMaxSoundFrames - 192000; // one second short
    if (!WriteLongSound(SoundPath(folder), kLongFrames)) {
        std::fprintf(stderr, "bench_initialise: cannot write %s\n", SoundPath(folder).c_str());
        std::filesystem::remove_all(folder);
        return 1;
    }

    bench::Table table("one Initialise, Medium, loopback device, fresh processes", "Initialise",
                       "read once + plain OpenAL Soft");
    const Case cases[] = {
        { "blip.wav beside the program", VIRELDA_BIN_DIR, smallRounds, false },
        { "10 min at 192 kHz, 1 s short of the limit", folder, largeRounds, true },
    };
    bool ok = true;
    for (const Case &test : cases)
        ok = ok && Measure(argv[0], test, table);
    std::filesystem::remove_all(folder);
    if (!ok)
        return 1;
    table.Print();
    std::printf("\nTime goal: at most %.2f of the reference (0.55 of %.2f, Initialise before it "
                "read the file once).\nMemory goal: at most %.2f of the reference, which holds "
                "one decoded copy and one engine buffer.\n",
                kTimeGoal, kTimeRatioBefore, kMemoryGoal);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception &exception) {
        std::fprintf(stderr, "bench_initialise: %s\n", exception.what());
        return 1;
    }
}
