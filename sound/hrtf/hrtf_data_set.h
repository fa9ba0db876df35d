// A user's own SOFA file made into an HRTF data set the engine loads, kept in the user's cache
// folder: the sound levels' one call for it.
#pragma once

#include "status.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sound {

/// A data set made from a SOFA file.
struct MadeHrtfSet
{
    /// The data set's file, in the cache folder (base::HrtfCacheFolder).
    std::string path;
    /// The name the engine lists it by (ListHrtfDataSets) once its folder is searched: the
    /// file's name without its extension.
    std::string name;
    /// False when the cache already held it, made from the same file's content at that rate.
    bool madeNow = false;
};

/// Whether a data set's name is one MakeHrtfDataSet gave: the program's own, made from a SOFA
/// file, which the program offers under that file's name instead.
bool IsMadeHrtfSetName(std::string_view name);

/// The lowest and highest mixing rates a set is made for: what the engine mixes at.
inline constexpr int kLowestHrtfRate = 8000;
inline constexpr int kHighestHrtfRate = 192000;

/// Makes the data set for a device mixing at sampleRate from the SOFA file at sofaPath, or
/// finds it already made: named by the file's content and the rate, so a second call for the
/// same content costs one read and one hash. The engine offers only sets of its device's rate
/// (1.19 refuses others; 1.24 would resample them), so make one for each rate used. The engine
/// lists the new set the next time it is asked (1.19 searches its folders at every asking, an
/// open device's too).
///
/// The file is parsed in a process of its own (virelda-sofa-reader, beside the sound module)
/// under a CPU limit of 30 s: a typical file takes a fraction of a second, but libmysofa hangs
/// on some damaged ones, so call this off the window's event loop. A file that cannot be used
/// (not SOFA, another convention, damaged or cut short, too few directions, delays too long
/// at the rate, a rate the engine does not mix at, or one that stops or hangs the reader) is an
/// error of kind BadFile saying why, the file named first; a cache folder that cannot be
/// written is a Failed one. Nothing outside the cache folder is written.
base::Result<MadeHrtfSet> MakeHrtfDataSet(const std::string &sofaPath, int sampleRate);

} // namespace sound
