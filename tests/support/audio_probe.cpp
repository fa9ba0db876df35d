/*
 * Renders a loopback device into an interleaved stereo buffer, measures level and pitch in such
 * buffers, and writes sine tones to sound files. Render's result feeds Rms and ToneFrequency,
 * which pick a channel by starting at its index and stepping two samples. DbRatio compares two
 * such levels. Nothing is kept between calls.
 */
#include "audio_probe.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <span>

namespace probe {

Stereo Render(sound::DirectSound8 &device, int frames)
{
    Stereo audio(static_cast<size_t>(frames) * 2);
    // Small chunks, as a real mixing period would be, so changes land where they are made.
    constexpr int kChunk = 256;
    for (int done = 0; done < frames; done += kChunk) {
        const int count = std::min(kChunk, frames - done);
        std::span<float> chunk(audio.data() + static_cast<size_t>(done) * 2,
                               static_cast<size_t>(count) * 2);
        if (!device.RenderLoopback(chunk))
            return {};
    }
    return audio;
}

double Rms(const Stereo &audio, Channel channel)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = channel; i < audio.size(); i += 2, ++count)
        sum += double(audio[i]) * audio[i];
    // An empty buffer, as Render returns on failure, gives 0 instead of a division by zero.
    return count ? std::sqrt(sum / count) : 0;
}

double DbRatio(double a, double b)
{
    return 20 * std::log10(a / b);
}

double ToneFrequency(const Stereo &audio, Channel channel, int sampleRate)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (size_t i = channel + 2; i < audio.size(); i += 2) {
        const float before = audio[i - 2];
        const float now = audio[i];
        if (before < 0 && now >= 0) {
            // Linear interpolation in frames: -0.25 in frame 4 and 0.75 in frame 5 cross at 4.25.
            // The integer division drops the channel offset.
            const double at = (i - 2) / 2 + before / double(before - now);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    // n crossings enclose n - 1 periods.
    return (crossings - 1) * sampleRate / (last - first);
}

bool WriteTone(const std::string &path, int channels, int sampleRate, double frequency,
               double seconds, int format)
{
    // 100 Hz for 0.504 s is 50.4 periods, rounded to 50: 24000 frames at 48 kHz.
    const double periods = std::round(frequency * seconds);
    const auto frames = static_cast<sf_count_t>(std::lround(periods / frequency * sampleRate));
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (sf_count_t i = 0; i < frames; ++i) {
        const float value
                = 0.5f * float(std::sin(2 * std::numbers::pi * frequency * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c] = value;
    }
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // sf_close stands first so that the file is closed even after a short write.
    return sf_close(file) == 0 && written;
}

} // namespace probe
