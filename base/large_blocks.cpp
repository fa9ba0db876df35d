#include "large_blocks.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define VIRELDA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VIRELDA_OWN_ALLOCATOR 1
#endif
#endif

namespace base {

Status ReturnLargeBlocksWhenFreed()
{
#ifdef VIRELDA_OWN_ALLOCATOR
    // The sanitizer's mallopt refuses every setting; its allocator keeps no such threshold.
    return Status::Ok();
#else
    // mallopt gives 1 on success and 0 on failure, without errno.
    if (mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes) != 1)
        return Error { "mallopt(M_MMAP_THRESHOLD)", "the allocator refused a fixed threshold" };
    return Status::Ok();
#endif
}

} // namespace base
