// The context guard and OpenAL error checks.
#include "openal_context.h"

#include <AL/alext.h>

namespace sound::openal {

namespace {

std::string AlErrorText(ALenum error)
{
    const ALchar *text = alGetString(error);
    return text ? std::string(text) : "AL error " + std::to_string(error);
}

base::Error Reported(const char *function, const std::string &errorText)
{
    return base::Error { function, std::string("OpenAL's ") + function + " reported " + errorText };
}

} // namespace

ContextGuard::ContextGuard(ALCcontext *context) : context_(context)
{
    previous_ = alcGetCurrentContext();
    ok_ = previous_ == context_ || alcMakeContextCurrent(context_) == ALC_TRUE;
    // OpenAL keeps one pending error and reading it resets it: forget what earlier code
    // left, so the next check reports only ours.
    if (ok_)
        alGetError();
}

ContextGuard::~ContextGuard()
{
    // A context that was current when we started is still alive: OpenAL Soft clears the
    // current context when it is destroyed, and we only ever destroy our own.
    if (ok_ && previous_ != context_)
        alcMakeContextCurrent(previous_);
}

base::Status CheckCurrent(const ContextGuard &guard)
{
    if (guard.ok())
        return base::Status::Ok();
    return base::Error { "alcMakeContextCurrent",
                         "the device's OpenAL context could not be made current" };
}

std::string AlcErrorText(ALCdevice *device, ALCenum error)
{
    const ALCchar *text = alcGetString(device, error);
    return text ? std::string(text) : "ALC error " + std::to_string(error);
}

bool IsConnected(ALCdevice *device)
{
    if (!device || alcIsExtensionPresent(device, "ALC_EXT_disconnect") != ALC_TRUE)
        return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    // The query itself may fail on a device in trouble; only a clear "no" counts as lost.
    alcGetError(device);
    return connected != ALC_FALSE;
}

base::Status CheckConnected(ALCdevice *device)
{
    if (IsConnected(device))
        return base::Status::Ok();
    return base::Error { "alcGetIntegerv(ALC_CONNECTED)", kLostOutput,
                         base::ErrorKind::OutputLost };
}

base::Status CheckAl(const char *function)
{
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return base::Status::Ok();
    return Reported(function, AlErrorText(error));
}

base::Status CheckAlc(ALCdevice *device, const char *function)
{
    const ALCenum error = alcGetError(device);
    if (error == ALC_NO_ERROR)
        return base::Status::Ok();
    return Reported(function, AlcErrorText(device, error));
}

base::Error AlcFailure(ALCdevice *device, const char *function)
{
    return Reported(function, AlcErrorText(device, alcGetError(device)));
}

} // namespace sound::openal
