/*
 * Derives the HRTF cache path from two environment values, trying XDG_CACHE_HOME first.
 */
#include "user_folders.h"

#include <cstdlib>

namespace base {

std::string CacheHome(const char *xdgCacheHome, const char *home)
{
    if (xdgCacheHome && xdgCacheHome[0] == '/')
        return xdgCacheHome;
    if (home && home[0] == '/')
        return std::string(home) + "/.cache";
    return {};
}

std::string HrtfCacheFolder()
{
    const std::string cache = CacheHome(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    // Appending to an empty cache would name /virelda/hrtf at the file system's root.
    return cache.empty() ? cache : cache + "/virelda/hrtf";
}

} // namespace base
