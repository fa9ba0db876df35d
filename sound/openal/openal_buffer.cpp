// Uploading a sound into an OpenAL buffer and releasing it.
#include "openal_buffer.h"

#include "checked_calls.h"
#include "live_objects.h"
#include "openal_context.h"
#include "openal_device.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sound {

using openal::ContextGuard;
using openal::LiveKind;

namespace {

// Needs a current context, both for the extension query and for the upload; Create holds its guard
// across the call.
base::Status Upload(ALuint buffer, std::span<const float> mono, int sampleRate)
{
    if (alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE) {
        return openal::BufferData(buffer, AL_FORMAT_MONO_FLOAT32, mono.data(),
                                  static_cast<ALsizei>(mono.size_bytes()), sampleRate);
    }
    std::vector<ALshort> pcm(mono.size());
    std::transform(mono.begin(), mono.end(), pcm.begin(), [](float sample) {
        // Clamping comes first so that loud samples cannot wrap round in 16 bits: 1.5 becomes
        // 32767, 0.5 becomes 16384 and -1 becomes -32767.
        return static_cast<ALshort>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    });
    return openal::BufferData(buffer, AL_FORMAT_MONO16, pcm.data(),
                              static_cast<ALsizei>(pcm.size() * sizeof(ALshort)), sampleRate);
}

} // namespace

OpenAlBuffer::~OpenAlBuffer()
{
    // No buffer name means Create failed before counting one, so there is nothing to delete or
    // count down.
    if (!device_ || !buffer_)
        return;
    ContextGuard guard(device_->Context());
    if (!guard.ok())
        return; // nothing can be released without the context; the device frees it
    alDeleteBuffers(1, &buffer_);
    openal::CountDestroyed(LiveKind::Buffer);
}

base::Result<std::shared_ptr<const OpenAlBuffer>>
OpenAlBuffer::Create(std::shared_ptr<OpenAlDevice> device, std::span<const float> mono,
                     const WAVEFORMATEX &format)
{
    // Owned from the start, so each early return below runs the destructor, which deletes and
    // uncounts whatever was generated.
    std::shared_ptr<OpenAlBuffer> state(new OpenAlBuffer);
    state->device_ = device;
    // Mono has one sample per frame, so the span's length is the frame count.
    state->frames_ = static_cast<ALint>(mono.size());
    state->format_ = format;

    ContextGuard guard(device->Context());
    if (base::Status status = openal::CheckCurrent(guard); !status)
        return status.error();

    if (base::Status status = openal::GenBuffer(state->buffer_); !status) {
        // Zero tells the destructor that no buffer exists, which keeps the live count balanced.
        state->buffer_ = 0;
        return status.error();
    }
    // Counted before the upload, because a failed upload leaves a real buffer for the destructor
    // to count down.
    openal::CountCreated(LiveKind::Buffer);
    if (base::Status status = Upload(state->buffer_, mono, format.samplesPerSec); !status)
        return status.error();
    return std::shared_ptr<const OpenAlBuffer>(std::move(state));
}

} // namespace sound
