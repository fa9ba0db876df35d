// The arithmetic of turning measured head responses into the engine's data set: the grid of
// directions it is sampled on, where each response's sound begins, the delays that carry the
// time between the ears, and whether the measurements reach every direction. No file, no
// library: each step is tested alone.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace sound::hrtf {

/// A direction in degrees: elevation up from the horizontal plane, azimuth clockwise from
/// straight ahead seen from above (90 is the listener's right), as the engine's sets lay out.
struct GridPoint
{
    double elevation = 0;
    double azimuth = 0;
};

/// The grid a set is sampled on: elevations evenly from straight below to straight above, each
/// with azimuths evenly round from the front, fewer towards the poles and one at each.
struct Grid
{
    std::vector<int> azimuthCounts; // from below

    int Size() const;
    /// Every point in the data set's order: elevation by elevation from below, azimuths
    /// clockwise from the front.
    std::vector<GridPoint> Points() const;
};

/// elevations from 5 up (odd, so one is the horizontal plane), azimuthsAtEyeLevel at least 4.
Grid MakeGrid(int elevations, int azimuthsAtEyeLevel);

using Vector = std::array<double, 3>;

/// The direction as a unit vector in the SOFA convention's axes: x ahead, y to the left, z up.
Vector SofaDirection(const GridPoint &point);

/// The angle between two unit vectors, in degrees.
double AngleDegrees(const Vector &a, const Vector &b);

/// The first tap whose magnitude reaches fraction of the response's largest; 0 for silence.
int Onset(std::span<const float> response, double fraction);

/// The response moved earlier by shift taps (later for a negative shift), as long as before:
/// what moves out is dropped, what comes in is silence.
std::vector<float> Shifted(std::span<const float> response, int shift);

/// One direction's responses, the ears in turn (left, then right), and their delays in frames.
struct EarPair
{
    std::array<std::vector<float>, 2> filters;
    std::array<double, 2> delays {};
};

/// Moves each ear's silence before its sound into its delay, keeping guard taps before the
/// onset (where the sound starts to rise) in the filter, so the delays carry the time between
/// the ears and the filters start together. The delays then say when each ear's onset falls.
void MoveOnsetsIntoDelays(std::span<EarPair> pairs, double onsetFraction, int guard);

/// The delays as the engine holds them, in whole frames: less the smallest of them all (the
/// time the sound took to reach the nearer ear, the same for every direction), rounded. Per
/// pair, left then right.
std::vector<int> EngineDelays(std::span<const EarPair> pairs);

/// The taps the engine's filters get from responses of length taps: that length, rounded up to
/// a multiple of step, and no more than most.
int EngineTaps(int taps, int step, int most);

/// The widest angle, in degrees, from any point of grid at or above lowestElevation to its
/// nearest measured direction (unit vectors), and that point. No measurement: 180 degrees.
struct Gap
{
    double degrees = 0;
    GridPoint where;
};
Gap WidestGap(const Grid &grid, std::span<const Vector> measured, double lowestElevation);

} // namespace sound::hrtf
