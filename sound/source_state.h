// One OpenAL source playing one OpenAL buffer, on the device that keeps them alive.
#pragma once

#include "audio_platform.h"

#include <AL/al.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace sound {

struct DeviceState;

/// Owns an OpenAL source and its buffer; its device outlives it.
struct SourceState
{
    std::shared_ptr<DeviceState> device;
    ALuint source = 0;
    ALuint buffer = 0;
    WAVEFORMATEX format;
    ALint frames = 0;
    std::string algorithm3D;
    /// A play cursor set while the source is not under way; OpenAL applies it at the next
    /// play but reports 0 until then.
    std::optional<ALint> pendingFrame;

    SourceState() = default;
    SourceState(const SourceState &) = delete;
    SourceState &operator=(const SourceState &) = delete;
    ~SourceState();

    /// Uploads mono samples at the given rate and makes a 3D source for them, at the
    /// layer's defaults. resampler is an OpenAL resampler name, or empty for the default.
    static Result<std::shared_ptr<SourceState>> Create(std::shared_ptr<DeviceState> device,
                                                       std::span<const float> mono, int sampleRate,
                                                       const std::string &resampler);
};

} // namespace sound
