/*
 * Works out the directions, delays and filter lengths a data set is built from, in functions that
 * share no state. MakeGrid settles how many azimuths each elevation gets; Points and WidestGap
 * follow those counts, so a point's index means the same direction throughout.
 * MoveOnsetsIntoDelays has to come before EngineDelays, because it rewrites the delays that
 * EngineDelays then makes relative and rounds.
 */
#include "hrtf_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace sound::hrtf {

namespace {

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

double DegreesOfCosine(double cosine)
{
    // Rounding can carry the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / std::numbers::pi;
}

} // namespace

int Grid::Size() const
{
    int size = 0;
    for (const int count : azimuthCounts)
        size += count;
    return size;
}

std::vector<GridPoint> Grid::Points() const
{
    std::vector<GridPoint> points;
    points.reserve(std::size_t(Size()));
    const auto elevations = int(azimuthCounts.size());
    for (int e = 0; e < elevations; ++e) {
        // The same spacing as in MakeGrid, so the two must change together. With 37 elevations, e
        // = 18 gives 0 degrees; a single elevation would divide by zero.
        const double elevation = -90.0 + 180.0 * e / (elevations - 1);
        const int count = azimuthCounts[std::size_t(e)];
        for (int a = 0; a < count; ++a)
            points.push_back({ elevation, 360.0 * a / count });
    }
    return points;
}

Grid MakeGrid(int elevations, int azimuthsAtEyeLevel)
{
    Grid grid;
    for (int e = 0; e < elevations; ++e) {
        const double elevation = -90.0 + 180.0 * e / (elevations - 1);
        // The circle shrinks with the cosine: 72 at eye level gives 36 at 60 degrees. At the poles
        // the product rounds to 0, so the floor of 1 keeps a point there.
        grid.azimuthCounts.push_back(
                std::max(1, int(std::lround(azimuthsAtEyeLevel * std::cos(Radians(elevation))))));
    }
    return grid;
}

Vector SofaDirection(const GridPoint &point)
{
    const double elevation = Radians(point.elevation);
    // Clockwise seen from above is towards negative y, SOFA's right.
    const double azimuth = Radians(point.azimuth);
    return { std::cos(elevation) * std::cos(azimuth), -std::cos(elevation) * std::sin(azimuth),
             std::sin(elevation) };
}

double AngleDegrees(const Vector &a, const Vector &b)
{
    return DegreesOfCosine(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

int Onset(std::span<const float> response, double fraction)
{
    float peak = 0;
    for (const float sample : response)
        peak = std::max(peak, std::abs(sample));
    if (peak == 0)
        return 0;
    const auto threshold = float(fraction * peak);
    const auto at = std::find_if(response.begin(), response.end(), [threshold](float sample) {
        return std::abs(sample) >= threshold;
    });
    return int(at - response.begin());
}

std::vector<float> Shifted(std::span<const float> response, int shift)
{
    const auto length = int(response.size());
    std::vector<float> moved(response.size(), 0.0F);
    // The bounds keep both indices inside the response: of 8 taps, shift 3 fills 0 to 4 from 3 to
    // 7, and shift -2 fills 2 to 7 from 0 to 5.
    for (int n = std::max(0, -shift); n < length && n + shift < length; ++n) {
        const int from = n + shift;
        moved[std::size_t(n)] = response[std::size_t(from)];
    }
    return moved;
}

void MoveOnsetsIntoDelays(std::span<EarPair> pairs, double onsetFraction, int guard)
{
    for (EarPair &pair : pairs) {
        for (std::size_t ear = 0; ear < 2; ++ear) {
            // An onset at tap 10 with guard 2 gives shift 8, and the delay grows by 8, so the
            // arrival time is unchanged. An onset at tap 0 gives -2, which can leave a delay
            // negative until EngineDelays subtracts the smallest.
            const int shift = Onset(pair.filters[ear], onsetFraction) - guard;
            pair.filters[ear] = Shifted(pair.filters[ear], shift);
            pair.delays[ear] += shift;
        }
    }
}

std::vector<int> EngineDelays(std::span<const EarPair> pairs)
{
    double earliest = std::numeric_limits<double>::infinity();
    for (const EarPair &pair : pairs)
        earliest = std::min({ earliest, pair.delays[0], pair.delays[1] });
    std::vector<int> delays;
    delays.reserve(pairs.size() * 2);
    for (const EarPair &pair : pairs)
        for (const double delay : pair.delays)
            delays.push_back(int(std::lround(delay - earliest)));
    return delays;
}

int EngineTaps(int taps, int step, int most)
{
    // Integer division rounds up: 50 taps in steps of 8 become 56.
    const int rounded = (taps + step - 1) / step * step;
    return std::clamp(rounded, step, most);
}

Gap WidestGap(const Grid &grid, std::span<const Vector> measured, double lowestElevation)
{
    Gap widest;
    for (const GridPoint &point : grid.Points()) {
        if (point.elevation < lowestElevation)
            continue;
        const Vector direction = SofaDirection(point);
        // The nearest direction has the largest cosine: one arc cosine a point.
        double closest = -1;
        for (const Vector &m : measured)
            closest = std::max(closest,
                               direction[0] * m[0] + direction[1] * m[1] + direction[2] * m[2]);
        // With nothing measured the cosine is still -1, which gives 180 degrees.
        const double nearest = DegreesOfCosine(closest);
        if (nearest > widest.degrees)
            widest = { nearest, point };
    }
    return widest;
}

} // namespace sound::hrtf
