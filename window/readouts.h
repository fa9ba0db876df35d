// The text each scroll bar's value label shows.
#pragma once

#include "status.h"

#include <QChar>
#include <QString>

#include <cstdint>

namespace window {

/// "3 deg."
QString AngleReadout(std::int16_t degrees);
/// "0 deg.", "30 deg. up", "45 deg. down": above or below the horizontal plane.
QString ElevationReadout(std::int16_t degrees);
/// "3 m."
QString DistanceReadout(std::int16_t metres);
/// "1x": the Doppler and rolloff factors.
QString FactorReadout(std::int16_t factor);
/// "X: 0.1m/s" for the axis letter and a velocity in tenths of a metre per second.
QString VelocityReadout(QChar axis, std::int16_t tenths);

/// 100 - (|value| / |minimum|) * 100 in double precision, with both absolute values taken as
/// 16-bit whole numbers. Fails on the faults that arithmetic can raise: an absolute value
/// that does not fit 16 bits and a zero minimum.
base::Result<double> VolumePercentage(std::int16_t value, std::int16_t minimum);
/// "95%": the percentage as it comes, residue of the double included. For a value of the
/// volume bar and its minimum, whose range (-5000..0) the arithmetic never faults on.
QString VolumeReadout(std::int16_t value, std::int16_t minimum);

} // namespace window
