// How many OpenAL objects this layer has made and not yet destroyed.
#pragma once

namespace sound {

/// The OpenAL objects alive in this process, made by this layer.
struct LiveObjects
{
    int devices = 0;
    int contexts = 0;
    int buffers = 0;
    int sources = 0;
    friend bool operator==(const LiveObjects &, const LiveObjects &) = default;
};
LiveObjects CountLiveObjects();

namespace openal {

/// What CountLiveObjects() reports; each create and destroy of this layer adjusts it.
enum class LiveKind { Device, Context, Buffer, Source };
void CountCreated(LiveKind kind);
void CountDestroyed(LiveKind kind);

} // namespace openal
} // namespace sound
