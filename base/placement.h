// Where the source stands on the plan, from the angle and distance controls. Pure
// arithmetic, shared by the sound scene and the view, which draws the disc at the same angle.
#pragma once

#include <cmath>
#include <cstdint>

namespace base {

/// A point on the horizontal plane: +X to the listener's right, +Z ahead.
struct PlanePosition
{
    float x = 0;
    float z = 0;
};

/// The radian angle of a whole-degree angle: degrees and the factor in single precision,
/// their product kept in double.
inline double AngleRadians(std::int16_t angleDegrees)
{
    constexpr float kDegreesToRadians = 0.017453292f;
    return static_cast<double>(static_cast<float>(angleDegrees))
            * static_cast<double>(kDegreesToRadians);
}

/// Where the source stands for an angle in whole degrees (0 = right, 90 = ahead) and a
/// distance in whole metres.
inline PlanePosition PlaceSource(std::int16_t angleDegrees, std::int16_t distanceMetres)
{
    const double radians = AngleRadians(angleDegrees);
    return { static_cast<float>(distanceMetres * std::cos(radians)),
             static_cast<float>(distanceMetres * std::sin(radians)) };
}

} // namespace base
