// The user's own folders, as the XDG base directory rules name them.
#pragma once

#include <string>

namespace base {

/// The user's cache folder: xdgCacheHome when it is an absolute path (the rules ignore a
/// relative one), else home's .cache; empty when neither gives one.
std::string CacheHome(const char *xdgCacheHome, const char *home);

/// Where the program keeps the HRTF data sets it makes, from $XDG_CACHE_HOME and $HOME:
/// CACHE/virelda/hrtf. Empty when the environment names no cache folder.
std::string HrtfCacheFolder();

} // namespace base
