// The owning handle of one OpenAL buffer: a sound uploaded once, which any number of sources
// on its device may play.
#pragma once

#include "status.h"
#include "wave_format.h"

#include <AL/al.h>

#include <memory>
#include <span>

namespace sound {

class OpenAlDevice;

/// Owns an OpenAL buffer; each source playing it holds a reference, so it goes with the last
/// of them, after they have been deleted. Its device outlives it. Set by Create alone.
class OpenAlBuffer
{
public:
    OpenAlBuffer(const OpenAlBuffer &) = delete;
    OpenAlBuffer &operator=(const OpenAlBuffer &) = delete;
    ~OpenAlBuffer();

    /// Uploads mono samples at the rate that format states.
    static base::Result<std::shared_ptr<const OpenAlBuffer>>
    Create(std::shared_ptr<OpenAlDevice> device, std::span<const float> mono,
           const WAVEFORMATEX &format);

    const std::shared_ptr<OpenAlDevice> &Device() const { return device_; }
    /// The engine's name of the buffer, for the AL calls that use it.
    ALuint Id() const { return buffer_; }
    /// Frames uploaded: one mono sample each.
    ALint Frames() const { return frames_; }
    /// The format of the file the sound was read from.
    const WAVEFORMATEX &Format() const { return format_; }

private:
    /// Made by Create alone.
    OpenAlBuffer() = default;

    std::shared_ptr<OpenAlDevice> device_;
    ALuint buffer_ = 0;
    ALint frames_ = 0;
    WAVEFORMATEX format_;
};

} // namespace sound
