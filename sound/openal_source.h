// The owning handle of one OpenAL source playing one OpenAL buffer, on the device that
// keeps them alive.
#pragma once

#include "audio_types.h"
#include "status.h"

#include <AL/al.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace sound {

struct OpenAlDevice;

/// Owns an OpenAL source and its buffer; its device outlives it.
struct OpenAlSource
{
    std::shared_ptr<OpenAlDevice> device;
    ALuint source = 0;
    ALuint buffer = 0;
    WAVEFORMATEX format;
    ALint frames = 0;
    std::string algorithm3D;
    /// A play cursor set while the source is not under way; OpenAL applies it at the next
    /// play but reports 0 until then.
    std::optional<ALint> pendingFrame;

    OpenAlSource() = default;
    OpenAlSource(const OpenAlSource &) = delete;
    OpenAlSource &operator=(const OpenAlSource &) = delete;
    ~OpenAlSource();

    /// Uploads mono samples at the given rate and makes a 3D source for them, at the
    /// layer's defaults. resampler is an OpenAL resampler name, or empty for the default.
    static Result<std::shared_ptr<OpenAlSource>> Create(std::shared_ptr<OpenAlDevice> device,
                                                        std::span<const float> mono, int sampleRate,
                                                        const std::string &resampler);
};

} // namespace sound
