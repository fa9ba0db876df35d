// What the window hands the sound scene: the controls as they stand, where the sound comes from
// and goes to, and the few facts setup and playback hand back.
#pragma once

#include "audio_types.h"
#include "output_choice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sound {

class DirectX8;

/// Which quality option buttons are selected.
struct QualityOptions
{
    bool low = false;
    bool medium = false;
    bool high = false;

    bool operator==(const QualityOptions &) const = default;
};

/// The 3D algorithm name for the selected option ("" when none is selected).
inline std::string AlgorithmName(const QualityOptions &options)
{
    // Three separate tests, as the option group allows exactly one: the last selected wins.
    std::string name;
    if (options.low)
        name = DS3DALG_NO_VIRTUALIZATION;
    if (options.medium)
        name = DS3DALG_HRTF_LIGHT;
    if (options.high)
        name = DS3DALG_HRTF_FULL;
    return name;
}

/// What setup takes from the window: its controls as they stand when read, and where the
/// sound comes from and goes to.
struct SceneSettings
{
    std::uintptr_t windowHandle = 0;
    /// The output device and HRTF data set to ask for; the defaults unless chosen.
    OutputChoice output;
    /// The full path of the sound file to load.
    std::string soundFile;
    QualityOptions quality;
    std::int16_t angle = 0;
    std::int16_t distance = 0;
    /// Degrees above (positive) or below the horizontal plane.
    std::int16_t elevation = 0;
    std::int16_t volume = 0;
    /// The velocity bars, in tenths of a metre per second.
    std::int16_t velocityX = 0;
    std::int16_t velocityY = 0;
    std::int16_t velocityZ = 0;
    std::int16_t doppler = 0;
    std::int16_t rolloff = 0;
};

/// Makes the root object when the scene has none; a test's maker opens a loopback device. An
/// empty maker opens the default output.
using RootMaker = std::function<std::shared_ptr<DirectX8>()>;

/// What the first load tells of the sound file, for the window to decide on (the mono
/// warning) before setup goes on.
struct LoadedSound
{
    std::int16_t channels = 0;
};

/// Where the looping sound stands and whether it plays: what a scene built again on another
/// output carries on from.
struct PlayPosition
{
    bool playing = false;
    /// The play cursor, in bytes of the file's own format.
    std::int32_t bytes = 0;
};

} // namespace sound
