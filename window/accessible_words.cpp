// The scroll bars' values in their readouts' units.
#include "accessible_words.h"

#include "toolkit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace window {

namespace {

// How many bar values make one unit of the readout, for the units that scale linearly.
constexpr double kTenthsPerMetrePerSecond = 10.0;
constexpr double kHundredthsPerPercent = 100.0;

// Only exactly 1 takes the singular: 0, 2.5 and -1 are plural, which is why SpokenReadout() passes
// an elevation's size without its sign.
QString Counted(double value, const char *one, const char *many)
{
    return DoubleText(value) + u' ' + QLatin1String(value == 1.0 ? one : many);
}

} // namespace

double ReadoutValue(ReadoutUnit unit, int value, int minimum)
{
    switch (unit) {
    case ReadoutUnit::Velocity:
        return value / kTenthsPerMetrePerSecond;
    case ReadoutUnit::Volume: {
        if (minimum == 0)
            return 100.0;
        // With a minimum of -5000, a value of -5000 gives 0, -2500 gives 50 and 0 gives 100. A
        // minimum of 0 has to return before this, or it would be the divisor.
        const double percent = 100.0 - (double(value) / double(minimum)) * 100.0;
        return std::round(percent * kHundredthsPerPercent) / kHundredthsPerPercent;
    }
    case ReadoutUnit::Degrees:
    case ReadoutUnit::Elevation:
    case ReadoutUnit::Metres:
    case ReadoutUnit::Factor:
        break;
    }
    return value;
}

std::optional<int> BarValue(ReadoutUnit unit, double readout, int minimum)
{
    // A NaN would pass through the clamp below unchanged, and converting it to int is undefined.
    if (std::isnan(readout))
        return std::nullopt;
    double value = readout;
    switch (unit) {
    case ReadoutUnit::Velocity:
        value = readout * kTenthsPerMetrePerSecond;
        break;
    case ReadoutUnit::Volume:
        // Undoes ReadoutValue(): with a minimum of -5000, 50 percent gives -5000 * 0.5 = -2500.
        value = double(minimum) * (1.0 - readout / 100.0);
        break;
    case ReadoutUnit::Degrees:
    case ReadoutUnit::Elevation:
    case ReadoutUnit::Metres:
    case ReadoutUnit::Factor:
        break;
    }
    // Far outside any bar's range; the bar clamps what is left.
    constexpr double kLimit = std::numeric_limits<std::int16_t>::max() * 2.0;
    // Clamped to 65534 either way before the cast, since converting a double too large for int is
    // undefined. Rounding picks the nearest bar value: 2.46 m/s is 24.6 tenths, so 25.
    return static_cast<int>(std::round(std::clamp(value, -kLimit, kLimit)));
}

double ReadoutStep(ReadoutUnit unit, int smallChange, int minimum)
{
    switch (unit) {
    case ReadoutUnit::Velocity:
        return smallChange / kTenthsPerMetrePerSecond;
    case ReadoutUnit::Volume:
        // A negative minimum makes the quotient negative, so abs() drops the sign: a step of 100
        // on a bar of -5000..0 is 2 percent.
        return minimum == 0 ? 0.0 : std::abs(smallChange * 100.0 / minimum);
    case ReadoutUnit::Degrees:
    case ReadoutUnit::Elevation:
    case ReadoutUnit::Metres:
    case ReadoutUnit::Factor:
        break;
    }
    return smallChange;
}

QString ReadoutNumber(ReadoutUnit unit, int value, int minimum)
{
    return DoubleText(ReadoutValue(unit, value, minimum));
}

QString SpokenReadout(ReadoutUnit unit, int value, int minimum)
{
    const double readout = ReadoutValue(unit, value, minimum);
    switch (unit) {
    case ReadoutUnit::Degrees:
        return Counted(readout, "degree", "degrees");
    case ReadoutUnit::Elevation:
        if (readout == 0)
            return Counted(readout, "degree", "degrees");
        // The word carries the sign: -30 is told as "30 degrees down".
        return Counted(std::abs(readout), "degree", "degrees")
                + QLatin1String(readout > 0 ? " up" : " down");
    case ReadoutUnit::Metres:
        return Counted(readout, "metre", "metres");
    case ReadoutUnit::Factor:
        return DoubleText(readout) + u'x';
    case ReadoutUnit::Velocity:
        return DoubleText(readout) + QStringLiteral(" m/s");
    case ReadoutUnit::Volume:
        break;
    }
    // Volume alone gets here, by its break.
    return DoubleText(readout) + u'%';
}

} // namespace window
