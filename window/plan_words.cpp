// The plan in plain words.
#include "plan_words.h"

#include "accessible_words.h"

#include <array>

namespace window {

QString SourceDirection(std::int16_t angleDegrees)
{
    // Counter-clockwise from the right, as the angle turns.
    static const std::array<const char *, 8> kDirections = {
        "to your right", "ahead and to your right", "straight ahead", "ahead and to your left",
        "to your left",  "behind and to your left", "behind you",     "behind and to your right",
    };
    // Whole degrees never fall on a boundary (22.5 + 45 k).
    int turned = angleDegrees % 360;
    if (turned < 0)
        turned += 360;
    const int sector = ((turned * 2 + 45) / 90) % 8;
    return QLatin1String(kDirections.at(static_cast<std::size_t>(sector)));
}

QString PlanWords(std::int16_t angleDegrees, std::int16_t distanceMetres,
                  std::int16_t elevationDegrees)
{
    QString words = QStringLiteral("Sound source %1 away, %2: %3")
                            .arg(SpokenReadout(ReadoutUnit::Metres, distanceMetres, 0),
                                 SpokenReadout(ReadoutUnit::Degrees, angleDegrees, 0),
                                 SourceDirection(angleDegrees));
    // Level is what the plan shows by itself; only a height is told.
    if (elevationDegrees != 0)
        words += QStringLiteral(", ") + SpokenReadout(ReadoutUnit::Elevation, elevationDegrees, 0);
    return words;
}

} // namespace window
