// The plan in plain words, for those who hear the window rather than see it.
#pragma once

#include <QString>

#include <cstdint>

namespace window {

/// Where a source at this angle (whole degrees, 0 to your right, 90 ahead) stands as the
/// listener would say it: "to your right", "ahead and to your right", "straight ahead", ...
/// "behind you", "behind and to your right". Each of the eight directions covers the 45
/// degrees around it.
QString SourceDirection(std::int16_t angleDegrees);

/// What the plan shows: "Sound source 7 metres away, 180 degrees: to your left", and for a
/// source off the horizontal plane its height: "..., 90 degrees: straight ahead, 30 degrees
/// up". The distance is the full one, not the plan's.
QString PlanWords(std::int16_t angleDegrees, std::int16_t distanceMetres,
                  std::int16_t elevationDegrees);

} // namespace window
