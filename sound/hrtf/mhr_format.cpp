/*
 * Writes and checks the byte layout of a MinPHR02 data set. EncodeMinPhr02 runs CheckLimits before
 * it writes, so the counts, taps and distance fit the one- and two-byte fields they are cast to;
 * it then appends header, azimuth counts, coefficients and delays to a Bytes buffer. CheckMinPhr02
 * walks the same layout from raw bytes, so a change to the field order or sample size has to be
 * made in both.
 */
#include "mhr_format.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>

namespace sound::hrtf {

namespace {

// Collects the output low byte first, whatever the host's own byte order. Take moves the buffer
// out, so it is the last call on an object.
class Bytes
{
public:
    void U8(unsigned value) { data_.push_back(static_cast<unsigned char>(value & 0xFFU)); }
    void U16(unsigned value)
    {
        U8(value);
        U8(value >> 8U);
    }
    void U32(std::uint32_t value)
    {
        U16(value & 0xFFFFU);
        U16(value >> 16U);
    }
    /// A sample from -1 to 1 as a signed 24-bit integer; beyond full scale it is held there.
    void S24(float sample)
    {
        // Scaling by 8388607 keeps +1 within 24 bits; 1.5 would give 12582911 and is held at
        // 8388607.
        const long scaled
                = std::clamp(std::lround(double(sample) * 8388607.0), -8388608L, 8388607L);
        // Going through a 32-bit signed value keeps the two's complement pattern: -1 becomes
        // 0xFFFFFFFF, and its low three bytes, FF FF FF, are the 24-bit -1.
        const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled));
        U16(value & 0xFFFFU);
        U8(value >> 16U);
    }
    std::vector<unsigned char> Take() { return std::move(data_); }

private:
    std::vector<unsigned char> data_;
};

base::Error Refused(std::string reason)
{
    return { "EncodeMinPhr02", std::move(reason) };
}

base::Status CheckLimits(const MinPhrSet &set)
{
    if (set.taps < kMinTaps || set.taps > kMaxTaps || set.taps % kTapStep != 0)
        return Refused("filter length " + std::to_string(set.taps));
    const auto elevations = int(set.azimuthCounts.size());
    if (elevations < kMinElevations || elevations > kMaxElevations)
        return Refused("elevation count " + std::to_string(elevations));
    if (std::any_of(set.azimuthCounts.begin(), set.azimuthCounts.end(),
                    [](int count) { return count < 1 || count > kMaxAzimuths; }))
        return Refused("an azimuth count outside 1 to " + std::to_string(kMaxAzimuths));
    if (set.distanceMm < kMinDistanceMm || set.distanceMm > kMaxDistanceMm)
        return Refused("distance " + std::to_string(set.distanceMm) + " mm");
    // Summed only after each count is known to be positive, since a negative one would wrap in
    // std::size_t.
    const std::size_t responses
            = std::accumulate(set.azimuthCounts.begin(), set.azimuthCounts.end(), std::size_t(0));
    const std::size_t ears = set.twoEars ? 2 : 1;
    // For 100 responses of 32 taps with two ears this asks for 6400 coefficients and 200 delays.
    if (set.coefficients.size() != responses * std::size_t(set.taps) * ears
        || set.delays.size() != responses * ears)
        return Refused("sizes that do not match its layout");
    if (std::any_of(set.delays.begin(), set.delays.end(),
                    [](std::uint8_t delay) { return delay > kMaxDelayFrames; }))
        return Refused("a delay over " + std::to_string(kMaxDelayFrames) + " frames");
    return {};
}

} // namespace

base::Result<std::vector<unsigned char>> EncodeMinPhr02(const MinPhrSet &set)
{
    if (base::Status fits = CheckLimits(set); !fits)
        return fits.error();
    Bytes out;
    for (const char c : std::string_view("MinPHR02"))
        out.U8(static_cast<unsigned char>(c));
    out.U32(set.rate);
    out.U8(1); // 24-bit samples
    out.U8(set.twoEars ? 1 : 0);
    out.U8(static_cast<unsigned>(set.taps));
    out.U8(1); // one field
    out.U16(static_cast<unsigned>(set.distanceMm));
    out.U8(static_cast<unsigned>(set.azimuthCounts.size()));
    for (const int count : set.azimuthCounts)
        out.U8(static_cast<unsigned>(count));
    // The coefficients are already in the file's order, so they are written straight through.
    for (const float sample : set.coefficients)
        out.S24(sample);
    for (const std::uint8_t delay : set.delays)
        out.U8(delay);
    return out.Take();
}

base::Status CheckMinPhr02(std::span<const unsigned char> bytes)
{
    const auto fail
            = [](std::string what) { return base::Error { "CheckMinPhr02", std::move(what) }; };
    // Magic, rate, four single-byte fields, distance and elevation count: 19 bytes, so the azimuth
    // counts start at offset 19.
    constexpr std::size_t kHeader = 8 + 4 + 4 + 2 + 1;
    // The size is tested first, which keeps the magic comparison and the fixed offsets below
    // within the data.
    if (bytes.size() < kHeader
        || std::string_view(reinterpret_cast<const char *>(bytes.data()), 8) != "MinPHR02")
        return fail("no MinPHR02 header");
    const unsigned sampleType = bytes[12];
    const unsigned channelType = bytes[13];
    const int taps = bytes[14];
    const unsigned fields = bytes[15];
    // Low byte first: E8 03 reads as 232 + 768 = 1000 mm.
    const int distance = bytes[16] | bytes[17] << 8U;
    const int elevations = bytes[18];
    if (sampleType != 1 || channelType > 1 || fields != 1)
        return fail("a layout other than one field of 24-bit samples");
    // The last test makes sure the azimuth counts are present before the loop below reads them.
    if (taps < kMinTaps || taps > kMaxTaps || taps % kTapStep != 0 || elevations < kMinElevations
        || elevations > kMaxElevations || distance < kMinDistanceMm || distance > kMaxDistanceMm
        || bytes.size() < kHeader + std::size_t(elevations))
        return fail("sizes outside the engine's limits");
    std::size_t responses = 0;
    for (int e = 0; e < elevations; ++e) {
        const int count = bytes[kHeader + std::size_t(e)];
        if (count < 1 || count > kMaxAzimuths)
            return fail("an azimuth count outside 1 to " + std::to_string(kMaxAzimuths));
        responses += std::size_t(count);
    }
    const std::size_t ears = channelType + 1;
    // Where the delays begin, at three bytes a sample. Azimuth counts 1, 4, 8, 4, 1 make 18
    // responses; with two ears and 8 taps that is 19 + 5 + 864 = 888, and 36 delays bring the file
    // to 924 bytes.
    const std::size_t delays
            = kHeader + std::size_t(elevations) + responses * ears * std::size_t(taps) * 3;
    // An exact match turns away both a file cut short and one with bytes left over, and leaves
    // only delays for the loop that follows.
    if (bytes.size() != delays + responses * ears)
        return fail("a length its layout does not give");
    for (std::size_t i = delays; i < bytes.size(); ++i)
        if (bytes[i] > kMaxDelayFrames)
            return fail("a delay over " + std::to_string(kMaxDelayFrames) + " frames");
    return {};
}

} // namespace sound::hrtf
