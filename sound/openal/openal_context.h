// Working inside one device's OpenAL context, and turning OpenAL's error state into an Error.
// Errors made here carry the OpenAL function as their call; the layer's operation that ran
// into them puts its own name in its place.
#pragma once

#include "status.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace sound::openal {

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

/// Why every call fails once a device has lost its output.
inline constexpr const char *kLostOutput
        = "the sound output was lost: the sound server stopped or the device was removed";

/// Fails when the guard could not make its context current.
base::Status CheckCurrent(const ContextGuard &guard);
/// Whether the device still has its output. When the sound server stops or the device is
/// removed, OpenAL Soft marks the device disconnected and accepts every later call without
/// an error, while nothing is heard any more.
bool IsConnected(ALCdevice *device);
/// Fails once the device has lost its output.
base::Status CheckConnected(ALCdevice *device);
/// Fails with the pending AL error of the current context, naming function; clears it.
base::Status CheckAl(const char *function);
/// Fails with the pending ALC error of device (or of no device), naming function.
base::Status CheckAlc(ALCdevice *device, const char *function);
/// The failure of function, which returned failure; the pending ALC error is the reason.
base::Error AlcFailure(ALCdevice *device, const char *function);

std::string AlcErrorText(ALCdevice *device, ALCenum error);

} // namespace sound::openal
