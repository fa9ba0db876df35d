// The numbers of the tests' own SOFA set (make_sofa_file model-head), for the tests to expect.
#pragma once

#include <cmath>
#include <numbers>

namespace soundtest::model_head {

inline constexpr int kRate = 48000;
inline constexpr int kTaps = 256;
inline constexpr int kLowestElevation = -40;
inline constexpr int kElevationStep = 5;
/// Every 4.5 degrees at eye level, so there is a measurement straight to each side.
inline constexpr int kAzimuthsAtEyeLevel = 80;
inline constexpr double kDistanceM = 1.2;
inline constexpr double kEarOffsetM = 0.09;
/// Frames of silence before the near ear's click, as a measurement's travel time leaves it: with
/// the far ear's delay, past the engine's 128 taps, so only a delay of the set's own brings it.
inline constexpr int kLeadFrames = 100;
/// How much later the far ear hears a source at the side, in frames at kRate: 1.104 ms, none of
/// the engine's own sets' (0.7 to 0.85 ms).
inline constexpr int kDelayFrames = 53;
inline constexpr double kDelayMs = kDelayFrames * 1000.0 / kRate;
/// How much softer the far ear hears a source at the side, at every frequency.
inline constexpr double kLevelDifferenceDb = 3.0;

/// Each ear hears an echo of its click this many frames after it: with a negative weight the pair
/// passes a quarter of the rate (12 kHz at 48 kHz) more and low frequencies less.
inline constexpr int kEchoFrames = 2;
/// The echo's weight against the click, at a height in degrees: negative above the horizon
/// (brighter), positive below (duller).
inline double EchoWeight(double elevationDegrees)
{
    return -0.6 * std::sin(elevationDegrees * std::numbers::pi / 180);
}

} // namespace soundtest::model_head
