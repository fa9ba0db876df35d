// How the process's allocator gives back large blocks.
#pragma once

#include "status.h"

namespace base {

/// Blocks from this size up get a mapping of their own, returned to the system when freed.
inline constexpr int kLargeBlockBytes = 1 << 20;

/// Fixes the allocator's threshold for blocks of their own at kLargeBlockBytes. glibc otherwise
/// raises it to the size of each such block freed, so the next block of that size comes from the
/// heap, and the hole it leaves there when freed stays resident: the engine's context (about
/// 8.5 MB that OpenAL Soft 1.19 allocates and fills) left one each time Initialise built a new
/// scene while the old one still lived, 8 MB more RSS for good. Call once at start, while one
/// thread runs. Under a sanitizer, whose allocator is its own, it does nothing.
Status ReturnLargeBlocksWhenFreed();

} // namespace base
