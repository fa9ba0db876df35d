// Our units, and the one place where they meet OpenAL's: left-handed space to right-handed,
// and hundredths of a decibel to linear gain.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace sound {

/// A point or direction in left-handed space: +X to the listener's right, +Y up, +Z forward,
/// in metres.
struct Vector3
{
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vector3 &, const Vector3 &) = default;
};

/// Volumes are in hundredths of a decibel; the layer never amplifies.
inline constexpr std::int32_t DSBVOLUME_MIN = -10000;
inline constexpr std::int32_t DSBVOLUME_MAX = 0;

/// Our +Z is forward; OpenAL's listener faces -Z. X and Y agree.
inline std::array<float, 3> ToOpenAl(const Vector3 &v)
{
    return { v.x, v.y, -v.z };
}

inline Vector3 FromOpenAl(const float *v)
{
    return { v[0], v[1], -v[2] };
}

inline bool IsFinite(const Vector3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool IsVolume(std::int32_t hundredthsOfDb)
{
    return hundredthsOfDb >= DSBVOLUME_MIN && hundredthsOfDb <= DSBVOLUME_MAX;
}

/// 10^(v/2000); the minimum volume is silence rather than -100 dB.
inline float VolumeToGain(std::int32_t hundredthsOfDb)
{
    if (hundredthsOfDb <= DSBVOLUME_MIN)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

inline std::int32_t GainToVolume(float gain)
{
    if (!(gain > 0.0f))
        return DSBVOLUME_MIN;
    const double volume = std::round(2000.0 * std::log10(static_cast<double>(gain)));
    if (volume < DSBVOLUME_MIN)
        return DSBVOLUME_MIN;
    if (volume > DSBVOLUME_MAX)
        return DSBVOLUME_MAX;
    return static_cast<std::int32_t>(volume);
}

} // namespace sound
