// Writes the program's sound: a short mono 16-bit blip whose loop joins without a click.
#include "mono_wav.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }

    constexpr int kRate = 44100;
    constexpr double kSeconds = 0.35;
    constexpr double kPitch = 660.0; // E5: clear, and easy to place by ear
    constexpr double kAttack = 0.004;
    constexpr double kDecay = 0.07; // time constant of the ring-out
    const int frames = static_cast<int>(kRate * kSeconds);

    // A bell-like tone: the fundamental with a little of the octave and the twelfth, a quick
    // attack, an exponential ring-out, and a short silent tail so every loop starts from zero.
    std::vector<short> samples(frames);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / kAttack);
        const double ring = std::exp(-t / kDecay);
        const double tail = std::min(1.0, (kSeconds - t) / 0.05);
        const double w = 2 * std::numbers::pi * kPitch * t;
        const double tone = std::sin(w) + 0.3 * std::sin(2 * w) + 0.12 * std::sin(3 * w);
        samples[i]
                = static_cast<short>(std::lround(0.6 / 1.42 * 32767 * attack * ring * tail * tone));
    }

    return WriteMonoWav("make_blip", argv[1], kRate, samples) ? 0 : 1;
}
