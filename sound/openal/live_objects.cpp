// Live counts of the OpenAL objects this layer made.
#include "live_objects.h"

#include <atomic>

namespace sound {

namespace {
// One set of counts for the whole process, across all devices; atomic, so that objects made and
// released on different threads are still counted exactly.
std::atomic<int> gLiveDevices { 0 };
std::atomic<int> gLiveContexts { 0 };
std::atomic<int> gLiveBuffers { 0 };
std::atomic<int> gLiveSources { 0 };

std::atomic<int> &Counter(openal::LiveKind kind)
{
    switch (kind) {
    case openal::LiveKind::Device:
        return gLiveDevices;
    case openal::LiveKind::Context:
        return gLiveContexts;
    case openal::LiveKind::Buffer:
        return gLiveBuffers;
    case openal::LiveKind::Source:
        // Leaves the switch for the return below it, so the function returns a counter on every
        // path.
        break;
    }
    return gLiveSources;
}
} // namespace

LiveObjects CountLiveObjects()
{
    // Four separate loads, in the order of the struct's fields: while another thread creates or
    // destroys objects, the counts need not belong to one moment.
    return { gLiveDevices.load(), gLiveContexts.load(), gLiveBuffers.load(), gLiveSources.load() };
}

namespace openal {

void CountCreated(LiveKind kind)
{
    ++Counter(kind);
}

void CountDestroyed(LiveKind kind)
{
    --Counter(kind);
}

} // namespace openal
} // namespace sound
