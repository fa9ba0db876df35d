// The output device and the HRTF data set a user may choose by name, and the names the engine
// offers for them.
#pragma once

#include "status.h"

#include <string>
#include <vector>

namespace sound {

/// Which output device and HRTF data set to ask the engine for, by the names it lists them
/// under; an empty name leaves the choice to the engine (its default).
struct OutputChoice
{
    std::string device;
    std::string hrtf;

    bool operator==(const OutputChoice &) const = default;
};

/// The output devices the engine can open, by the names it opens them by, its default first
/// as the engine lists it.
base::Result<std::vector<std::string>> ListOutputDevices();

/// Whether the engine still offers the output device of that name; the default output (the
/// empty name) always counts as offered.
base::Result<bool> OutputOffered(const std::string &name);

/// The HRTF data sets the engine offers, in its order (its default first): the built-in ones
/// and the .mhr files in the data folders (~/.local/share/openal/hrtf among them). Asked of a
/// device that renders into memory, so no output is opened for it.
base::Result<std::vector<std::string>> ListHrtfDataSets();

} // namespace sound
