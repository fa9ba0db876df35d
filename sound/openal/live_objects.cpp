// Live counts of the OpenAL objects this layer made.
#include "live_objects.h"

#include <atomic>

namespace sound {

namespace {
std::atomic<int> liveDevices { 0 };
std::atomic<int> liveContexts { 0 };
std::atomic<int> liveBuffers { 0 };
std::atomic<int> liveSources { 0 };

std::atomic<int> &Counter(openal::LiveKind kind)
{
    switch (kind) {
    case openal::LiveKind::Device:
        return liveDevices;
    case openal::LiveKind::Context:
        return liveContexts;
    case openal::LiveKind::Buffer:
        return liveBuffers;
    case openal::LiveKind::Source:
        break;
    }
    return liveSources;
}
} // namespace

LiveObjects CountLiveObjects()
{
    return { liveDevices.load(), liveContexts.load(), liveBuffers.load(), liveSources.load() };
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
