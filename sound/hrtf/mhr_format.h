// OpenAL Soft's HRTF data set file, in its "MinPHR02" format: the one format that both 1.19 and
// 1.24 read. Each response is a filter and a whole-frame delay per ear; the engine adds the delay
// and blends the filters of the nearest directions.
#pragma once

#include "status.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sound::hrtf {

/// The limits of the format as both releases load it (1.24 takes more elevations and azimuths,
/// 1.19 no more than these; both hold at most 128 taps of a filter, and 1.19 a multiple of 8).
inline constexpr int kMinTaps = 8;
inline constexpr int kMaxTaps = 128;
inline constexpr int kTapStep = 8;
inline constexpr int kMinElevations = 5;
inline constexpr int kMaxElevations = 128;
inline constexpr int kMaxAzimuths = 128;
/// The engine's delay line holds 64 frames.
inline constexpr int kMaxDelayFrames = 63;
inline constexpr int kMinDistanceMm = 50;
inline constexpr int kMaxDistanceMm = 2500;

/// One data set: a single field of responses at one distance, elevations evenly spaced from
/// straight below (the first) to straight above, each with its azimuths evenly spaced clockwise
/// from straight ahead (seen from above: the second of four is on the right).
struct MinPhrSet
{
    std::uint32_t rate = 0;
    int taps = 0;
    /// Both ears stored; otherwise only the left, which the engine mirrors for the right.
    bool twoEars = false;
    int distanceMm = 1000;
    /// The number of azimuths at each elevation, from below.
    std::vector<int> azimuthCounts;
    /// Per response (elevation by elevation, azimuths in order), per tap, the ears in turn
    /// (left, then right when twoEars): from -1 to 1.
    std::vector<float> coefficients;
    /// Per response, the ears in turn: frames of delay, 0 to kMaxDelayFrames.
    std::vector<std::uint8_t> delays;
};

/// The file's bytes, with 24-bit samples. A set outside the format's limits, or whose sizes
/// disagree, is the caller's fault, refused with what is wrong.
base::Result<std::vector<unsigned char>> EncodeMinPhr02(const MinPhrSet &set);

/// Whether bytes are a data set as EncodeMinPhr02 writes them (24-bit samples, one field) within
/// the limits both releases load; what is wrong otherwise.
base::Status CheckMinPhr02(std::span<const unsigned char> bytes);

} // namespace sound::hrtf
