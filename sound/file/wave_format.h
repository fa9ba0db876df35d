// The format a sound file states, as the layer reports it and its buffers are made with.
#pragma once

#include <cstdint>

namespace sound {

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

} // namespace sound
