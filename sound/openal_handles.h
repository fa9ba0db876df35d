// Bookkeeping shared by the OpenAL-backed objects: live counts, the current context, and
// turning OpenAL's error state into an Error.
#pragma once

#include "audio_platform.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace sound::openal {

/// What CountLiveObjects() reports; each create and destroy of this layer adjusts it.
enum class LiveKind { Device, Context, Buffer, Source };
void CountCreated(LiveKind kind, int count = 1);
void CountDestroyed(LiveKind kind, int count = 1);

/// Makes one context current for the length of a scope and puts the previous one back, so
/// working on the objects of one device never disturbs another device's context.
class ContextGuard
{
public:
    explicit ContextGuard(ALCcontext *context);
    ~ContextGuard();
    ContextGuard(const ContextGuard &) = delete;
    ContextGuard &operator=(const ContextGuard &) = delete;

    bool ok() const { return ok_; }

private:
    ALCcontext *context_ = nullptr;
    ALCcontext *previous_ = nullptr;
    bool ok_ = false;
};

/// Fails when the guard could not make its context current.
Status CheckCurrent(const ContextGuard &guard, const char *call);
/// Fails with the pending AL error of the current context, naming the call; clears it.
Status CheckAl(const char *call);
/// Fails with the pending ALC error of device (or of no device), naming the call.
Status CheckAlc(ALCdevice *device, const char *call);
/// Forgets errors left pending by earlier code, so the next check reports only ours.
void ClearAlErrors();

std::string AlErrorText(ALenum error);
std::string AlcErrorText(ALCdevice *device, ALCenum error);

} // namespace sound::openal
