// Opening, resetting and closing an OpenAL device and its context.
#include "openal_device.h"

#include "live_objects.h"
#include "openal_context.h"

#include <AL/alext.h>

#include <string>

namespace sound {

using openal::ContextGuard;
using openal::LiveKind;

namespace {
constexpr float kSpeedOfSound = 343.3f;
}

OpenAlDevice::~OpenAlDevice()
{
    if (context) {
        // Never leave a destroyed context current; another device's context stays as it is.
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        openal::CountDestroyed(LiveKind::Context);
    }
    if (device) {
        alcCloseDevice(device);
        openal::CountDestroyed(LiveKind::Device);
    }
}

Result<std::shared_ptr<OpenAlDevice>> OpenAlDevice::OpenDefault()
{
    auto state = std::make_shared<OpenAlDevice>();
    alcGetError(nullptr);
    state->device = alcOpenDevice(nullptr);
    if (!state->device) {
        // OpenAL's own error code here is a generic one that says nothing of the cause.
        alcGetError(nullptr);
        return Error { "alcOpenDevice",
                       "no audio output device could be opened. Start the sound server "
                       "(PipeWire or PulseAudio), or check \"drivers\" in alsoft.conf; "
                       "ALSOFT_LOGLEVEL=3 shows why." };
    }
    openal::CountCreated(LiveKind::Device);
    // Made with HRTF off, the layer's default rendering, so that a first buffer without HRTF
    // needs no reset of the device and one with HRTF needs one.
    const bool canAskHrtf = alcIsExtensionPresent(state->device, "ALC_SOFT_HRTF") == ALC_TRUE;
    const ALCint hrtfOff[] = { ALC_HRTF_SOFT, ALC_FALSE, 0 };
    if (Status status = state->CreateContext(canAskHrtf ? hrtfOff : nullptr); !status)
        return status.error();
    state->hrtfRequested = false;
    return state;
}

Result<std::shared_ptr<OpenAlDevice>> OpenAlDevice::OpenLoopback(int sampleRate)
{
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
        return Error { "alcIsExtensionPresent",
                       "OpenAL has no loopback devices (ALC_SOFT_loopback)" };
    if (sampleRate <= 0)
        return Error { "alcLoopbackOpenDeviceSOFT",
                       "loopback sample rate " + std::to_string(sampleRate) + " is not positive" };
    auto state = std::make_shared<OpenAlDevice>();
    alcGetError(nullptr);
    state->device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!state->device)
        return openal::AlcFailure(nullptr, "alcLoopbackOpenDeviceSOFT");
    openal::CountCreated(LiveKind::Device);
    state->loopbackRate = sampleRate;
    if (alcIsRenderFormatSupportedSOFT(state->device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)
        != ALC_TRUE)
        return Error { "alcIsRenderFormatSupportedSOFT",
                       "stereo float at " + std::to_string(sampleRate)
                               + " Hz is not a loopback format OpenAL can render" };
    const ALCint attributes[] = { ALC_FREQUENCY,
                                  sampleRate,
                                  ALC_FORMAT_CHANNELS_SOFT,
                                  ALC_STEREO_SOFT,
                                  ALC_FORMAT_TYPE_SOFT,
                                  ALC_FLOAT_SOFT,
                                  ALC_HRTF_SOFT,
                                  ALC_FALSE,
                                  0 };
    if (Status status = state->CreateContext(attributes); !status)
        return status.error();
    state->hrtfRequested = false;
    return state;
}

Status OpenAlDevice::CreateContext(const ALCint *attributes)
{
    alcGetError(device);
    context = alcCreateContext(device, attributes);
    if (!context)
        return openal::AlcFailure(device, "alcCreateContext");
    openal::CountCreated(LiveKind::Context);

    // The law and constants the layer promises, set rather than assumed.
    ContextGuard guard(context);
    if (Status status = openal::CheckCurrent(guard); !status)
        return status;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alSpeedOfSound(kSpeedOfSound);
    alDopplerFactor(1.0f);
    return openal::CheckAl("alDistanceModel");
}

Status OpenAlDevice::RequestHrtf(bool enabled)
{
    if (hrtfRequested == enabled)
        return Status::Ok();
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF") != ALC_TRUE) {
        // Without the extension there is only panning, which is what "off" asks for.
        hrtfRequested = enabled;
        return Status::Ok();
    }
    const ALCint hrtf = enabled ? ALC_TRUE : ALC_FALSE;
    std::vector<ALCint> attributes { ALC_HRTF_SOFT, hrtf };
    if (loopbackRate != 0) {
        // A loopback device forgets its format unless the reset repeats it.
        attributes.insert(attributes.end(),
                          { ALC_FREQUENCY, loopbackRate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT });
    }
    attributes.push_back(0);
    alcGetError(device);
    if (alcResetDeviceSOFT(device, attributes.data()) != ALC_TRUE)
        return openal::AlcFailure(device, "alcResetDeviceSOFT");
    hrtfRequested = enabled;
    return Status::Ok();
}

void OpenAlDevice::AddSource(const std::shared_ptr<OpenAlSource> &source)
{
    std::erase_if(sources_, [](const std::weak_ptr<OpenAlSource> &s) { return s.expired(); });
    sources_.push_back(source);
}

std::vector<std::shared_ptr<OpenAlSource>> OpenAlDevice::LiveSources() const
{
    std::vector<std::shared_ptr<OpenAlSource>> live;
    for (const auto &weak : sources_) {
        if (auto source = weak.lock())
            live.push_back(std::move(source));
    }
    return live;
}

} // namespace sound
