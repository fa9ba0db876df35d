// The owning handle of one OpenAL buffer: a sound uploaded once, which any number of sources
// on its device may play.
#pragma once

#include "status.h"
#include "wave_format.h"

#include <AL/al.h>

#include <memory>
#include <span>

namespace sound {

struct OpenAlDevice;

/// Owns an OpenAL buffer; each source playing it holds a reference, so it goes with the last
/// of them, after they have been deleted. Its device outlives it.
struct OpenAlBuffer
{
    std::shared_ptr<OpenAlDevice> device;
    ALuint buffer = 0;
    /// Frames uploaded: one mono sample each.
    ALint frames = 0;
    /// The format of the file the sound was read from.
    WAVEFORMATEX format;

    OpenAlBuffer() = default;
    OpenAlBuffer(const OpenAlBuffer &) = delete;
    OpenAlBuffer &operator=(const OpenAlBuffer &) = delete;
    ~OpenAlBuffer();

    /// Uploads mono samples at the rate that format states.
    static base::Result<std::shared_ptr<const OpenAlBuffer>>
    Create(std::shared_ptr<OpenAlDevice> device, std::span<const float> mono,
           const WAVEFORMATEX &format);
};

} // namespace sound
