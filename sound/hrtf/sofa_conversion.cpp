// From a SOFA file to the engine's data set: sampled on a regular grid, each ear's delay kept
// as a delay and its filter at its length, as far as the engine holds it. Run in a process of
// its own (sofa_reader_main.cpp): libmysofa parses what the user gives it.
#include "sofa_conversion.h"

#include "hrtf_data_set.h"
#include "hrtf_grid.h"
#include "mhr_format.h"
#include "sofa_set.h"

#include <algorithm>
#include <cmath>

namespace sound {

namespace {

using namespace hrtf;

constexpr const char *kCall = "MakeHrtfDataSet";

/// Every 5 degrees of elevation and, at eye level, of azimuth: finer than most measurements.
constexpr int kGridElevations = 37;
constexpr int kGridAzimuthsAtEyeLevel = 72;
static_assert(kGridElevations <= kMaxElevations && kGridAzimuthsAtEyeLevel <= kMaxAzimuths);

/// The measurements must reach every direction from this far below the horizon up to straight
/// above within kWidestGapDegrees; lower directions, which many measured sets leave out, take
/// the nearest measured response.
constexpr double kLowestCoveredElevation = -30;
constexpr double kWidestGapDegrees = 20;

/// A response starts where it first reaches this share of its peak; the filter keeps a few
/// taps before that, where its sound rises.
constexpr double kOnsetFraction = 0.25;
constexpr int kGuardTaps = 2;

base::Error Refusal(const std::string &name, const std::string &problem)
{
    return { kCall, "it " + problem, base::ErrorKind::BadFile, name };
}

std::string Degrees(double value)
{
    return std::to_string(std::lround(value)) + " degrees";
}

} // namespace

base::Result<std::vector<unsigned char>>
ConvertSofaToDataSet(std::span<const unsigned char> sofa, const std::string &name, int sampleRate)
{
    if (sampleRate < kLowestHrtfRate || sampleRate > kHighestHrtfRate)
        return Refusal(name,
                       "cannot be made into a set for " + std::to_string(sampleRate)
                               + " Hz: the engine mixes at " + std::to_string(kLowestHrtfRate)
                               + " to " + std::to_string(kHighestHrtfRate) + " Hz");
    base::Result<SofaSet> read = SofaSet::Read(sofa, name, sampleRate);
    if (!read)
        return read.error();
    const SofaSet &set = read.value();

    const Grid grid = MakeGrid(kGridElevations, kGridAzimuthsAtEyeLevel);
    const Gap gap = WidestGap(grid, set.Measured(), kLowestCoveredElevation);
    if (gap.degrees > kWidestGapDegrees)
        return Refusal(name,
                       "has too few directions to build a set from ("
                               + std::to_string(set.Measured().size())
                               + " measured): the nearest to elevation "
                               + Degrees(gap.where.elevation) + ", azimuth "
                               + Degrees(gap.where.azimuth) + " is " + Degrees(gap.degrees)
                               + " away (at most " + Degrees(kWidestGapDegrees) + ")");

    const std::vector<GridPoint> points = grid.Points();
    std::vector<EarPair> pairs;
    pairs.reserve(points.size());
    for (const GridPoint &point : points) {
        base::Result<EarPair> pair = set.At(point);
        if (!pair)
            return Refusal(name, "has no measurement libmysofa can find near a direction");
        for (const auto &filter : pair.value().filters)
            if (!std::all_of(filter.begin(), filter.end(),
                             [](float x) { return std::isfinite(x); }))
                return Refusal(name, "holds responses that are not numbers");
        if (!std::isfinite(pair.value().delays[0]) || !std::isfinite(pair.value().delays[1]))
            return Refusal(name, "holds delays that are not numbers");
        pairs.push_back(std::move(pair.value()));
    }
    MoveOnsetsIntoDelays(pairs, kOnsetFraction, kGuardTaps);
    const std::vector<int> delays = EngineDelays(pairs);
    const int longest = *std::max_element(delays.begin(), delays.end());
    if (longest > kMaxDelayFrames)
        return Refusal(name,
                       "has delays between its directions of up to " + std::to_string(longest)
                               + " frames at " + std::to_string(sampleRate)
                               + " Hz, more than the engine's " + std::to_string(kMaxDelayFrames));

    MinPhrSet out;
    out.rate = std::uint32_t(sampleRate);
    out.taps = EngineTaps(set.Taps(), kTapStep, kMaxTaps);
    out.twoEars = true;
    out.azimuthCounts = grid.azimuthCounts;
    out.coefficients.reserve(pairs.size() * std::size_t(out.taps) * 2);
    float peak = 0;
    for (const EarPair &pair : pairs) {
        for (int tap = 0; tap < out.taps; ++tap) {
            for (const auto &filter : pair.filters) {
                const float value = std::size_t(tap) < filter.size() ? filter[std::size_t(tap)] : 0;
                out.coefficients.push_back(value);
                peak = std::max(peak, std::abs(value));
            }
        }
    }
    // Past full scale the whole set is made softer alike: the ears keep their difference.
    if (peak > 1)
        for (float &value : out.coefficients)
            value /= peak;
    out.delays.assign(delays.begin(), delays.end());
    base::Result<std::vector<unsigned char>> encoded = EncodeMinPhr02(out);
    if (!encoded)
        return encoded.error().ForOperation(kCall);
    return encoded;
}

} // namespace sound
