// The records and flags the positional-audio layer speaks in. Its vectors and volume range
// are in coordinates.h, the file format in wave_format.h: the levels below share those.
#pragma once

#include "coordinates.h"
#include "wave_format.h"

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

// 3D algorithm names. The empty name is the default: plain stereo panning.
inline constexpr const char *DS3DALG_NO_VIRTUALIZATION = "DS3DALG_NO_VIRTUALIZATION";
inline constexpr const char *DS3DALG_HRTF_LIGHT = "DS3DALG_HRTF_LIGHT";
inline constexpr const char *DS3DALG_HRTF_FULL = "DS3DALG_HRTF_FULL";

/// What a caller asks of a new buffer; loading from a file writes the file's format back.
struct DSBUFFERDESC
{
    std::int32_t flags = 0;
    WAVEFORMATEX format;
    std::string algorithm3D;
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
