// Where the source stands, from the angle, distance and elevation controls. Pure arithmetic,
// shared by the sound scene and the view, which draws the disc where the sound is.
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

/// A point in space: +X to the listener's right, +Y up, +Z ahead.
struct SpacePosition
{
    float x = 0;
    float y = 0;
    float z = 0;
};

/// The share of the full distance that lies along the horizontal plane at an elevation in
/// whole degrees: exactly 1 when level, so a level source stands where PlaceSource puts it.
inline double HorizontalShare(std::int16_t elevationDegrees)
{
    return std::cos(AngleRadians(elevationDegrees));
}

/// Where the source stands for an angle around the listener, a full distance from them and an
/// elevation above (positive) or below the horizontal plane, all in whole units. Its foot on
/// the plane is at the angle and the horizontal share of the distance; level (elevation 0) it
/// is PlaceSource's point, bit for bit, at height 0.
inline SpacePosition PlaceSourceInSpace(std::int16_t angleDegrees, std::int16_t distanceMetres,
                                        std::int16_t elevationDegrees)
{
    const double radians = AngleRadians(angleDegrees);
    const double reach = distanceMetres * HorizontalShare(elevationDegrees);
    return { static_cast<float>(reach * std::cos(radians)),
             static_cast<float>(distanceMetres * std::sin(AngleRadians(elevationDegrees))),
             static_cast<float>(reach * std::sin(radians)) };
}

} // namespace base
