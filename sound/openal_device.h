// The owning handle of one OpenAL device with its context, shared by every object made on it.
#pragma once

#include "status.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <optional>
#include <vector>

namespace sound {

struct OpenAlSource;

/// Owns an OpenAL device and its context; destroyed when the last object using it goes.
struct OpenAlDevice
{
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    /// Non-zero for a loopback device: the rate it renders at.
    int loopbackRate = 0;
    /// The listener's rolloff factor: OpenAL keeps one per source, we keep it per device.
    float rolloff = 1.0f;
    /// What the last reset asked of HRTF; empty until the first request.
    std::optional<bool> hrtfRequested;

    OpenAlDevice() = default;
    OpenAlDevice(const OpenAlDevice &) = delete;
    OpenAlDevice &operator=(const OpenAlDevice &) = delete;
    ~OpenAlDevice();

    /// The user's default output through OpenAL Soft's usual backends.
    static Result<std::shared_ptr<OpenAlDevice>> OpenDefault();
    /// A device that renders stereo float at the given rate into memory on request.
    static Result<std::shared_ptr<OpenAlDevice>> OpenLoopback(int sampleRate);

    /// Resets the device so that it renders through HRTF or not. The engine may still
    /// refuse HRTF (user settings, output format); that is not a failure.
    Status RequestHrtf(bool enabled);

    /// Remembers a source made on this device, for settings that apply to them all.
    void AddSource(const std::shared_ptr<OpenAlSource> &source);
    /// The sources made on this device that are still alive, oldest first.
    std::vector<std::shared_ptr<OpenAlSource>> LiveSources() const;

private:
    Status CreateContext(const ALCint *attributes);

    std::vector<std::weak_ptr<OpenAlSource>> sources_;
};

} // namespace sound
