// One OpenAL device with its context, shared by every object made on it.
#pragma once

#include "audio_platform.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <optional>
#include <vector>

namespace sound {

/// Owns an OpenAL device and its context; destroyed when the last object using it goes.
struct DeviceState
{
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    /// Non-zero for a loopback device: the rate it renders at.
    int loopbackRate = 0;
    /// The listener's rolloff factor: OpenAL keeps one per source, we keep it per device.
    float rolloff = 1.0f;
    /// What the last reset asked of HRTF; empty until the first request.
    std::optional<bool> hrtfRequested;
    /// Every source made on this device, for settings that apply to them all.
    std::vector<std::weak_ptr<SourceState>> sources;

    DeviceState() = default;
    DeviceState(const DeviceState &) = delete;
    DeviceState &operator=(const DeviceState &) = delete;
    ~DeviceState();

    /// The user's default output through OpenAL Soft's usual backends.
    static Result<std::shared_ptr<DeviceState>> OpenDefault();
    /// A device that renders stereo float at the given rate into memory on request.
    static Result<std::shared_ptr<DeviceState>> OpenLoopback(int sampleRate);

    /// Resets the device so that it renders through HRTF or not. The engine may still
    /// refuse HRTF (user settings, output format); that is not a failure.
    Status RequestHrtf(bool enabled);
    /// The sources still alive, dropping the forgotten ones.
    std::vector<std::shared_ptr<SourceState>> LiveSources();

private:
    Status CreateContext(const ALCint *attributes);
};

} // namespace sound
