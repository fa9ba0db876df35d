// The owning handle of one OpenAL source, playing a buffer it shares, on the device that keeps
// them alive.
#pragma once

#include "status.h"

#include <AL/al.h>

#include <memory>
#include <string>

namespace sound {

class OpenAlBuffer;
class OpenAlDevice;

/// Owns an OpenAL source and shares the buffer it plays; both outlive the source. Set by
/// Create alone.
class OpenAlSource
{
public:
    OpenAlSource(const OpenAlSource &) = delete;
    OpenAlSource &operator=(const OpenAlSource &) = delete;
    ~OpenAlSource();

    /// Makes a 3D source playing buffer, on the buffer's device, at the layer's defaults.
    /// resampler is an OpenAL resampler name, as AL_RESAMPLER_NAME_SOFT lists it.
    static base::Result<std::shared_ptr<OpenAlSource>>
    Create(std::shared_ptr<const OpenAlBuffer> buffer, const std::string &resampler);

    const std::shared_ptr<OpenAlDevice> &Device() const { return device_; }
    const std::shared_ptr<const OpenAlBuffer> &Buffer() const { return buffer_; }
    /// The engine's name of the source, for the AL calls made on it.
    ALuint Id() const { return source_; }

private:
    /// Made by Create alone.
    OpenAlSource() = default;

    std::shared_ptr<OpenAlDevice> device_;
    std::shared_ptr<const OpenAlBuffer> buffer_;
    ALuint source_ = 0;
};

} // namespace sound
