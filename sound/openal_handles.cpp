// Live counts, the context guard and OpenAL error checks.
#include "openal_handles.h"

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

void CountCreated(LiveKind kind, int count)
{
    Counter(kind) += count;
}

void CountDestroyed(LiveKind kind, int count)
{
    Counter(kind) -= count;
}

ContextGuard::ContextGuard(ALCcontext *context) : context_(context)
{
    previous_ = alcGetCurrentContext();
    ok_ = previous_ == context_ || alcMakeContextCurrent(context_) == ALC_TRUE;
    if (ok_)
        ClearAlErrors();
}

ContextGuard::~ContextGuard()
{
    // A context that was current when we started is still alive: OpenAL Soft clears the
    // current context when it is destroyed, and we only ever destroy our own.
    if (ok_ && previous_ != context_)
        alcMakeContextCurrent(previous_);
}

Status CheckCurrent(const ContextGuard &guard, const char *call)
{
    if (guard.ok())
        return Status::Ok();
    return Error { call, "the device's OpenAL context could not be made current" };
}

void ClearAlErrors()
{
    // OpenAL keeps one pending error and reading it resets it.
    alGetError();
}

std::string AlErrorText(ALenum error)
{
    const ALchar *text = alGetString(error);
    return text ? std::string(text) : "AL error " + std::to_string(error);
}

std::string AlcErrorText(ALCdevice *device, ALCenum error)
{
    const ALCchar *text = alcGetString(device, error);
    return text ? std::string(text) : "ALC error " + std::to_string(error);
}

Status CheckAl(const char *call)
{
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return Status::Ok();
    return Error { call, "OpenAL reported " + AlErrorText(error) };
}

Status CheckAlc(ALCdevice *device, const char *call)
{
    const ALCenum error = alcGetError(device);
    if (error == ALC_NO_ERROR)
        return Status::Ok();
    return Error { call, "OpenAL reported " + AlcErrorText(device, error) };
}

} // namespace openal
} // namespace sound
