// What the sound engine says about the scene it renders, for the window to show.
#pragma once

#include "device_report.h"

#include <string>

namespace sound {

/// The scene as the window's status line describes it.
struct SceneReport
{
    /// False until setup has made a source buffer; the other fields then mean nothing.
    bool built = false;
    bool playing = false;
    DeviceReport device;
    /// The resampler the source is pitched with, by its engine name.
    std::string resampler;
    /// The 3D algorithm name the source buffer was made with.
    std::string algorithm3D;
};

} // namespace sound
