// What the engine says about the open output device, as the layer reports it.
#pragma once

#include "output_choice.h"

#include <string>

namespace sound {

/// Whether the engine renders through HRTF, and why, as it reports it.
enum class HrtfStatus {
    Disabled, // off: not asked for, or no data set could be used
    Enabled, // on, as asked
    Denied, // off: the engine's configuration forbids it
    Required, // on: the engine's configuration demands it
    HeadphonesDetected, // on: the output is headphones
    UnsupportedFormat, // off: the output is not stereo at a rate HRTF data exists for
    Unknown, // a status this program does not know
};

/// The open output device as the engine reports it.
struct DeviceReport
{
    /// The device's name as the engine gives it (for a sound server, the sink's description).
    std::string name;
    /// The rate the device mixes at; 0 when the engine cannot tell.
    int sampleRate = 0;
    /// Whether the last reset asked for HRTF.
    bool hrtfRequested = false;
    HrtfStatus hrtf = HrtfStatus::Disabled;
    /// The HRTF data set in use; empty while HRTF is off.
    std::string hrtfName;
    /// The device and the HRTF data set the scene asked for (empty names: the defaults).
    OutputChoice asked {};
    /// Opened on the desktop's default output, where the sound server takes the sound wherever
    /// the default goes: the name is the one the output had when it was opened (and some
    /// servers keep telling it after a change), and may no longer be where the sound plays.
    bool defaultMayMove = false;
    /// A device that renders into memory for the program itself: no output to lose or follow.
    bool loopback = false;
    /// The SOFA file the data set in use was made from; empty for one of the engine's own.
    std::string hrtfFile = {};
};

} // namespace sound
