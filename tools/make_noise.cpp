// Writes the program's broadband sound: short bursts of pink noise, mono 16-bit, whose loop
// joins without a click. The ear's height cues lie mostly above 4 kHz, which the blip lacks.
#include "mono_wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

/// White noise from a fixed seed: the same file on every build and every machine (the
/// standard library's distributions differ between its releases, its engines do not).
class White
{
public:
    double Next()
    {
        // xorshift64*
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const std::uint64_t x = state_ * 0x2545F4914F6CDD1Dull;
        return static_cast<double>(x >> 11) / static_cast<double>(1ull << 53) * 2 - 1;
    }

private:
    std::uint64_t state_ = 0x5EED0F0B1E55ull;
};

/// Paul Kellet's refined filter: white in, pink (-3 dB an octave) out, within 0.05 dB from
/// 9 Hz up to near half the rate.
class Pink
{
public:
    double Next(double white)
    {
        b_[0] = 0.99886 * b_[0] + white * 0.0555179;
        b_[1] = 0.99332 * b_[1] + white * 0.0750759;
        b_[2] = 0.96900 * b_[2] + white * 0.1538520;
        b_[3] = 0.86650 * b_[3] + white * 0.3104856;
        b_[4] = 0.55000 * b_[4] + white * 0.5329522;
        b_[5] = -0.7616 * b_[5] - white * 0.0168980;
        const double pink = b_[0] + b_[1] + b_[2] + b_[3] + b_[4] + b_[5] + b_[6] + white * 0.5362;
        b_[6] = white * 0.115926;
        return pink;
    }

private:
    double b_[7] {};
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }

    constexpr int kRate = 48000;
    constexpr double kBurst = 0.25; // seconds of noise, then silence to the loop's end
    constexpr double kLoop = 0.4;
    constexpr double kFade = 0.01; // raised-cosine fade in and out: no click at either edge
    constexpr double kPeak = 0.6; // of full scale, as the blip
    const int frames = static_cast<int>(kRate * kLoop);
    const int burst = static_cast<int>(kRate * kBurst);
    const int fade = static_cast<int>(kRate * kFade);

    White white;
    Pink pink;
    // Its slowest pole takes a few thousand samples to settle: the burst starts after that.
    for (int i = 0; i < kRate; ++i)
        pink.Next(white.Next());
    std::vector<double> shaped(frames, 0.0);
    for (int i = 0; i < burst; ++i) {
        const int edge = std::min(i, burst - 1 - i);
        const double gain = edge >= fade
                ? 1.0
                : 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) / fade);
        shaped[i] = gain * pink.Next(white.Next());
    }
    double peak = 0;
    for (double sample : shaped)
        peak = std::max(peak, std::abs(sample));
    std::vector<short> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[i] = static_cast<short>(std::lround(kPeak * 32767 * shaped[i] / peak));

    return WriteMonoWav("make_noise", argv[1], kRate, samples) ? 0 : 1;
}
