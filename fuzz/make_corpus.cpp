// Writes the fuzzer's seed corpus: small valid sound files in the containers and sample
// encodings libsndfile reads, at common and odd rates, with 1, 2 and 6 channels.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Container
{
    int format;
    const char *extension;
};

struct Encoding
{
    int subtype;
    const char *name;
};

constexpr Container kContainers[] = {
    { SF_FORMAT_WAV, "wav" },  { SF_FORMAT_WAVEX, "wavex" }, { SF_FORMAT_RF64, "rf64" },
    { SF_FORMAT_W64, "w64" },  { SF_FORMAT_AIFF, "aiff" },   { SF_FORMAT_AU, "au" },
    { SF_FORMAT_CAF, "caf" },  { SF_FORMAT_FLAC, "flac" },   { SF_FORMAT_OGG, "ogg" },
    { SF_FORMAT_MPEG, "mp3" },
};

constexpr Encoding kEncodings[] = {
    { SF_FORMAT_PCM_U8, "u8" },        { SF_FORMAT_PCM_S8, "s8" },
    { SF_FORMAT_PCM_16, "s16" },       { SF_FORMAT_PCM_24, "s24" },
    { SF_FORMAT_PCM_32, "s32" },       { SF_FORMAT_FLOAT, "f32" },
    { SF_FORMAT_DOUBLE, "f64" },       { SF_FORMAT_ULAW, "ulaw" },
    { SF_FORMAT_ALAW, "alaw" },        { SF_FORMAT_IMA_ADPCM, "ima" },
    { SF_FORMAT_MS_ADPCM, "msadpcm" }, { SF_FORMAT_VORBIS, "vorbis" },
    { SF_FORMAT_OPUS, "opus" },        { SF_FORMAT_MPEG_LAYER_III, "mp3" },
};

constexpr int kChannels[] = { 1, 2, 6 };
// Rates a sound file may state: telephone to studio, and a few no device runs at.
constexpr int kRates[] = { 8000, 11025, 44100, 48000, 192000, 7350, 12345 };

bool Write(const std::filesystem::path &path, int format, int channels, int rate, int frames)
{
    SF_INFO info {};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    if (!sf_format_check(&info))
        return false;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // An encoder that fails to start leaves the empty file behind.
        std::filesystem::remove(path);
        return false;
    }
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f) * channels + c]
                    = static_cast<float>(0.5 * std::sin(0.07 * (c + 1) * f));
    }
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    if (!written)
        std::filesystem::remove(path);
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }

    // Every container with every encoding it takes, at one channel count and rate each, taken
    // in turn so the corpus stays small and still varied; an encoding that refuses that
    // combination gets the next one it takes.
    constexpr int kCombinations = std::size(kChannels) * std::size(kRates);
    int written = 0;
    int turn = 0;
    for (const Container &container : kContainers) {
        for (const Encoding &encoding : kEncodings) {
            for (int tried = 0; tried < kCombinations; ++tried, ++turn) {
                const int channels = kChannels[turn % std::size(kChannels)];
                const int rate = kRates[(turn / std::size(kChannels)) % std::size(kRates)];
                const int frames = 64 + 37 * (turn % 5);
                const std::string name = std::string(encoding.name) + "-" + std::to_string(channels)
                        + "ch-" + std::to_string(rate) + "." + container.extension;
                if (Write(folder / name, container.format | encoding.subtype, channels, rate,
                          frames)) {
                    ++written;
                    ++turn;
                    break;
                }
            }
        }
    }
    if (written == 0) {
        std::fprintf(stderr, "no sound file could be written to %s\n", folder.c_str());
        return 1;
    }
    std::printf("%d seed files in %s\n", written, folder.c_str());
    return 0;
}
