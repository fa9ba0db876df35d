// What every operation of the positional-audio layer does around its OpenAL calls: check
// its arguments, make the device's context current, and name itself in any failure, with
// the OpenAL call that failed (and its property) in the reason.
#pragma once

#include "audio_types.h"
#include "checked_calls.h"
#include "coordinates.h"
#include "openal_context.h"
#include "openal_device.h"
#include "status.h"

#include <cmath>
#include <string>

namespace sound {

inline base::Status CheckApply(const char *operation, std::int32_t apply)
{
    if (apply == DS3D_IMMEDIATE)
        return base::Status::Ok();
    return base::Error { operation,
                         "apply must be DS3D_IMMEDIATE (0), not " + std::to_string(apply)
                                 + ": deferred settings are not offered" };
}

inline base::Status CheckVolume(const char *operation, std::int32_t hundredthsOfDb)
{
    if (IsVolume(hundredthsOfDb))
        return base::Status::Ok();
    return base::Error { operation,
                         "volume " + std::to_string(hundredthsOfDb)
                                 + " is outside -10000..0 hundredths of a decibel" };
}

inline base::Status CheckFinite(const char *operation, const Vector3 &v)
{
    if (IsFinite(v))
        return base::Status::Ok();
    return base::Error { operation, "every coordinate must be a finite number" };
}

inline base::Status CheckFactor(const char *operation, float factor)
{
    if (std::isfinite(factor) && factor >= 0.0f && factor <= 10.0f)
        return base::Status::Ok();
    return base::Error { operation, "factor " + std::to_string(factor) + " is outside 0..10" };
}

/// A failure of a lower step, or success, now named for the operation.
inline base::Status AsOperation(const char *operation, const base::Status &status)
{
    return status ? base::Status::Ok() : base::Status(status.error().ForOperation(operation));
}

/// Fails, as operation, once the device has lost its output.
inline base::Status CheckOutput(const char *operation, OpenAlDevice &device)
{
    return AsOperation(operation, device.CheckOutput());
}

/// Runs body in the device's context, as operation: body makes its OpenAL calls through the
/// checked calls (checked_calls.h) and gives back the first failure, which names that call and
/// its property; the failure is then named for operation. Nothing runs on a device that has lost
/// its output.
template<typename Body>
base::Status InContext(OpenAlDevice &device, const char *operation, Body body)
{
    openal::ContextGuard guard(device.Context());
    if (base::Status status = openal::CheckCurrent(guard); !status)
        return AsOperation(operation, status);
    if (base::Status status = CheckOutput(operation, device); !status)
        return status;
    return AsOperation(operation, body());
}

/// Reads a value in context, as InContext runs a change: body gives the value or the failure of
/// the checked call that could not read it.
template<typename T, typename Body>
base::Result<T> ReadInContext(OpenAlDevice &device, const char *operation, Body body)
{
    openal::ContextGuard guard(device.Context());
    if (base::Status status = openal::CheckCurrent(guard); !status)
        return status.error().ForOperation(operation);
    if (base::Status status = CheckOutput(operation, device); !status)
        return status.error();
    base::Result<T> value = body();
    if (!value)
        return value.error().ForOperation(operation);
    return value;
}

} // namespace sound
