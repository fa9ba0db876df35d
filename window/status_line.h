// The status line: what the sound engine does, in plain words.
#pragma once

#include "scene_report.h"

#include <QString>

#include <string>

namespace window {

/// The status text for a scene report, one line per fact. chosenAlgorithm is the 3D algorithm
/// the quality options select now, chosenOutput the output device and HRTF data set chosen
/// now; what differs from what the scene was built with, the text says applies at the next
/// setup.
QString StatusText(const sound::SceneReport &report, const std::string &chosenAlgorithm,
                   const sound::OutputChoice &chosenOutput = {});

/// The status text once the sound output has gone away.
QString LostOutputText();

/// What the engine says about HRTF, e.g. "HRTF on (default-48000)" or "HRTF off: ...".
QString HrtfText(const sound::DeviceReport &device);

} // namespace window
