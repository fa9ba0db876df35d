// What assistive technology is told of a scroll bar: its value in the units of its readout.
#pragma once

#include <QString>

#include <optional>

namespace window {

/// The unit a scroll bar's readout shows its value in.
enum class ReadoutUnit {
    Degrees, ///< the value itself
    Elevation, ///< the value itself, in degrees up (positive) or down, read "30 degrees up"
    Metres, ///< the value itself
    Factor, ///< the value itself, read "4x"
    Velocity, ///< tenths of a metre per second, read in metres per second
    Volume, ///< hundredths of a decibel from the bar's minimum to 0, read as 0 to 100 percent
};

/// A scroll bar value in its readout's unit. minimum is the bar's, which the volume
/// percentage is measured from. The percentage is rounded to the hundredth, the finest step a
/// bar of -5000..0 can take, so that no residue of the arithmetic is told.
double ReadoutValue(ReadoutUnit unit, int value, int minimum);

/// The scroll bar value nearest to a value in the readout's unit; empty for a value that is
/// not a number. The result may lie outside the bar's range: the bar holds it to its range.
std::optional<int> BarValue(ReadoutUnit unit, double readout, int minimum);

/// One small step of the bar in the readout's unit.
double ReadoutStep(ReadoutUnit unit, int smallChange, int minimum);

/// The readout's number as text: "2.5", "99.8", "180".
QString ReadoutNumber(ReadoutUnit unit, int value, int minimum);

/// The readout in words with its unit: "180 degrees", "1 metre", "4x", "2.5 m/s", "50%".
QString SpokenReadout(ReadoutUnit unit, int value, int minimum);

} // namespace window
