// The values the positional-audio layer speaks in: flags, limits, formats and vectors.
// Space is left-handed: +X to the listener's right, +Y up, +Z forward, in metres.
#pragma once

#include <cstdint>
#include <string>

namespace sound {

// Cooperative levels.
inline constexpr std::int32_t DSSCL_NORMAL = 1;
inline constexpr std::int32_t DSSCL_PRIORITY = 2;

// Buffer capability flags.
inline constexpr std::int32_t DSBCAPS_PRIMARYBUFFER = 0x01;
inline constexpr std::int32_t DSBCAPS_CTRL3D = 0x10;
inline constexpr std::int32_t DSBCAPS_CTRLVOLUME = 0x80;

inline constexpr std::int32_t DSBPLAY_LOOPING = 1;

/// The apply argument of 3D calls: take effect at once. Deferred settings are not offered.
inline constexpr std::int32_t DS3D_IMMEDIATE = 0;

/// Volumes are in hundredths of a decibel; the layer never amplifies.
inline constexpr std::int32_t DSBVOLUME_MIN = -10000;
inline constexpr std::int32_t DSBVOLUME_MAX = 0;

// 3D algorithm names. The empty name is the default: plain stereo panning.
inline constexpr const char *DS3DALG_NO_VIRTUALIZATION = "DS3DALG_NO_VIRTUALIZATION";
inline constexpr const char *DS3DALG_HRTF_LIGHT = "DS3DALG_HRTF_LIGHT";
inline constexpr const char *DS3DALG_HRTF_FULL = "DS3DALG_HRTF_FULL";

inline constexpr std::int16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::int16_t WAVE_FORMAT_IEEE_FLOAT = 3;

/// The format of a loaded sound file, as the file states it (before any downmix).
struct WAVEFORMATEX
{
    std::int16_t formatTag = 0;
    std::int16_t channels = 0;
    std::int32_t samplesPerSec = 0;
    std::int32_t avgBytesPerSec = 0;
    std::int16_t blockAlign = 0;
    std::int16_t bitsPerSample = 0;
};

/// What a caller asks of a new buffer; loading from a file writes the file's format back.
struct DSBUFFERDESC
{
    std::int32_t flags = 0;
    WAVEFORMATEX format;
    std::string algorithm3D;
};

struct Vector3
{
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vector3 &, const Vector3 &) = default;
};

struct Orientation
{
    Vector3 front;
    Vector3 top;
};

struct ConeAngles
{
    std::int32_t inside = 0;
    std::int32_t outside = 0;
};

} // namespace sound
