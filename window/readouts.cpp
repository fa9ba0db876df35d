// The readout texts, built from the toolkit's number conversions.
#include "readouts.h"

#include "toolkit.h"

#include <limits>

namespace window {

// Each function turns one scroll bar value into label text by joining a unit to the number that
// WholeText or DoubleText produces. Elevation reuses the angle text, and the volume text goes
// through a checked percentage.
QString AngleReadout(std::int16_t degrees)
{
    return WholeText(degrees) + QStringLiteral(" deg.");
}

QString ElevationReadout(std::int16_t degrees)
{
    if (degrees == 0)
        return AngleReadout(0);
    // The direction is told by the word, so the number loses its sign: -45 becomes "45 deg. down".
    const auto height = static_cast<std::int16_t>(degrees < 0 ? -degrees : degrees);
    return AngleReadout(height) + QLatin1String(degrees > 0 ? " up" : " down");
}

QString DistanceReadout(std::int16_t metres)
{
    return WholeText(metres) + QStringLiteral(" m.");
}

QString FactorReadout(std::int16_t factor)
{
    return WholeText(factor) + QLatin1Char('x');
}

QString VelocityReadout(QChar axis, std::int16_t tenths)
{
    return axis + QStringLiteral(": ") + DoubleText(tenths / 10.0) + QStringLiteral("m/s");
}

base::Result<double> VolumePercentage(std::int16_t value, std::int16_t minimum)
{
    const char *call = "volume percentage";
    // -32768 has no positive counterpart in 16 bits, so it is turned away before the negations
    // below.
    if (value == std::numeric_limits<std::int16_t>::min()
        || minimum == std::numeric_limits<std::int16_t>::min())
        return base::Error { call, "overflow in an absolute value" };
    if (minimum == 0)
        return base::Error { call, "division by zero" };
    const auto magnitude = static_cast<std::int16_t>(value < 0 ? -value : value);
    const auto range = static_cast<std::int16_t>(minimum < 0 ? -minimum : minimum);
    // A value of -250 with a minimum of -5000 gives 100 - 0.05 * 100 = 95; 0 gives 100 and the
    // minimum itself gives 0.
    return 100.0 - (double(magnitude) / double(range)) * 100.0;
}

QString VolumeReadout(std::int16_t value, std::int16_t minimum)
{
    // The bar's range (its minimum is -5000) never faults: the percentage is always there.
    return DoubleText(VolumePercentage(value, minimum).value()) + QLatin1Char('%');
}

} // namespace window
