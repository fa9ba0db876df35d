// The output device and the HRTF data set a user may choose by name, and the names the engine
// offers for them.
#pragma once

#include "status.h"

#include <string>
#include <string_view>
#include <vector>

namespace sound {

/// Which output device and HRTF data set to ask the engine for, by the names it lists them
/// under; an empty name leaves the choice to the engine (its default). The data set may also be
/// a SOFA file of the user's, by its path (NamesHrtfFile).
struct OutputChoice
{
    std::string device;
    std::string hrtf;

    bool operator==(const OutputChoice &) const = default;
};

/// Whether an HRTF choice names a SOFA file rather than one of the engine's data sets: a path
/// (it holds a slash) or a name ending in ".sofa".
inline bool NamesHrtfFile(std::string_view hrtf)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    constexpr std::string_view kExtension = ".sofa";
    bool sofa = hrtf.size() > kExtension.size();
    for (std::size_t i = 0; sofa && i < kExtension.size(); ++i)
        sofa = lower(hrtf[hrtf.size() - kExtension.size() + i]) == kExtension[i];
    return sofa || hrtf.find('/') != std::string_view::npos;
}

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
