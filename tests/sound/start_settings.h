// The window's settings at its start, for the tests and the benchmarks that build its scene
// without the window.
#pragma once

#include "scene_settings.h"

#include <string>

namespace soundtest {

/// As the window's controls are designed: Medium quality, angle 0, distance 3, level, full
/// volume, each velocity 0.1 m/s, both factors 1; the default output, and blip.wav from folder.
inline sound::SceneSettings StartSettings(const std::string &folder)
{
    sound::SceneSettings settings;
    settings.windowHandle = 1;
    settings.soundFile = folder + "/blip.wav";
    settings.quality = { false, true, false };
    settings.angle = 0;
    settings.distance = 3;
    settings.elevation = 0;
    settings.volume = 0;
    settings.velocityX = 1;
    settings.velocityY = 1;
    settings.velocityZ = 1;
    settings.doppler = 1;
    settings.rolloff = 1;
    return settings;
}

} // namespace soundtest
