// Writes an HRTF data set for the tests, in OpenAL Soft's "MinPHR02" format (read by every
// release from 1.19 on): a head reduced to its delays and levels. Each ear hears one impulse,
// later and softer the more the ear is turned away from the source, so the interaural delay at
// the side is exactly the frames asked for, which no measured set shares.
//   make_hrtf_set OUTPUT.mhr RATE DELAY_FRAMES
#include "mhr_format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kTaps = 32; // filter length: a multiple of 8 from 8 to 128
constexpr int kElevations = 19; // every 10 degrees from straight below to straight above
constexpr int kAzimuthsAtEyeLevel = 72; // every 5 degrees; at most 128
constexpr int kMaxDelay = sound::hrtf::kMaxDelayFrames;
constexpr int kDistanceMm = 1000;
constexpr double kNearGain = 0.6; // the far ear hears half of this

/// The numbers of azimuths per elevation, from below: fewer towards the poles, one at each.
std::vector<int> AzimuthCounts()
{
    std::vector<int> counts;
    for (int e = 0; e < kElevations; ++e) {
        const double elevation
                = std::numbers::pi * (static_cast<double>(e) / (kElevations - 1) - 0.5);
        counts.push_back(std::max(
                1, static_cast<int>(std::lround(kAzimuthsAtEyeLevel * std::cos(elevation)))));
    }
    return counts;
}

/// The set, as the left ear hears it (a mono set: the engine mirrors it for the right ear).
/// Azimuths go clockwise from the front, so a source at 90 degrees is on the right: the left ear
/// is the far one and hears it delayFrames after the right.
sound::hrtf::MinPhrSet DataSet(std::uint32_t rate, int delayFrames)
{
    sound::hrtf::MinPhrSet set;
    set.rate = rate;
    set.taps = kTaps;
    set.distanceMm = kDistanceMm;
    set.azimuthCounts = AzimuthCounts();

    // How far each response points to the right of the head, from -1 (left) to 1 (right).
    std::vector<double> rightward;
    for (int e = 0; e < kElevations; ++e) {
        const double elevation
                = std::numbers::pi * (static_cast<double>(e) / (kElevations - 1) - 0.5);
        for (int a = 0; a < set.azimuthCounts[e]; ++a)
            rightward.push_back(std::cos(elevation)
                                * std::sin(2 * std::numbers::pi * a / set.azimuthCounts[e]));
    }
    for (const double r : rightward) {
        set.coefficients.push_back(static_cast<float>(kNearGain * (1 - 0.25 * (1 + r))));
        set.coefficients.insert(set.coefficients.end(), kTaps - 1, 0.0F);
    }
    for (const double r : rightward)
        set.delays.push_back(static_cast<std::uint8_t>(std::lround(delayFrames * (1 + r) / 2)));
    return set;
}

bool ParseInt(const char *text, int low, int high, int &value)
{
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size() && value >= low
            && value <= high;
}

int Run(int argc, char **argv)
{
    int rate = 0;
    int delay = 0;
    if (argc != 4 || !ParseInt(argv[2], 8000, 192000, rate)
        || !ParseInt(argv[3], 1, kMaxDelay, delay)) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT.mhr RATE DELAY_FRAMES\n"
                     "  RATE from 8000 to 192000 Hz, DELAY_FRAMES from 1 to %d\n",
                     argv[0], kMaxDelay);
        return 2;
    }
    const base::Result<std::vector<unsigned char>> encoded
            = sound::hrtf::EncodeMinPhr02(DataSet(static_cast<std::uint32_t>(rate), delay));
    if (!encoded) {
        std::fprintf(stderr, "make_hrtf_set: %s\n", encoded.error().Describe().c_str());
        return 1;
    }
    const std::vector<unsigned char> &set = encoded.value();

    std::FILE *file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "make_hrtf_set: fopen(%s): %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    if (std::fwrite(set.data(), 1, set.size(), file) != set.size()) {
        std::fprintf(stderr, "make_hrtf_set: fwrite(%s): %s\n", argv[1], std::strerror(errno));
        std::fclose(file);
        return 1;
    }
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "make_hrtf_set: fclose(%s): %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Only running out of memory throws here.
    try {
        return Run(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make_hrtf_set: %s\n", error.what());
        return 1;
    }
}
