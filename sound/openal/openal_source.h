// The owning handle of one OpenAL source, playing a buffer it shares, on the device that keeps
// them alive.
#pragma once

#include "status.h"

#include <AL/al.h>

#include <memory>
#include <string>

namespace sound {

struct OpenAlBuffer;
struct OpenAlDevice;

/// Owns an OpenAL source and shares the buffer it plays; both outlive the source.
struct OpenAlSource
{
    std::shared_ptr<OpenAlDevice> device;
    std::shared_ptr<const OpenAlBuffer> buffer;
    ALuint source = 0;

    OpenAlSource() = default;
    OpenAlSource(const OpenAlSource &) = delete;
    OpenAlSource &operator=(const OpenAlSource &) = delete;
    ~OpenAlSource();

    /// Makes a 3D source playing buffer, on the buffer's device, at the layer's defaults.
    /// resampler is an OpenAL resampler name, as AL_RESAMPLER_NAME_SOFT lists it.
    static base::Result<std::shared_ptr<OpenAlSource>>
    Create(std::shared_ptr<const OpenAlBuffer> buffer, const std::string &resampler);
};

} // namespace sound
