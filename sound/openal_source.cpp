// Making and releasing a 3D OpenAL source with its buffer.
#include "openal_source.h"

#include "coordinates.h"
#include "live_objects.h"
#include "openal_context.h"
#include "openal_device.h"

#include <AL/alext.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace sound {

using openal::ContextGuard;
using openal::LiveKind;

namespace {

// Works on whichever context is current, so the caller must hold a ContextGuard. The guard clears
// old errors when it is made, so the check after alBufferData reports a failure of this upload.
Status Upload(ALuint buffer, std::span<const float> mono, int sampleRate)
{
    if (alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE) {
        alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, mono.data(),
                     static_cast<ALsizei>(mono.size_bytes()), sampleRate);
        return openal::CheckAl("alBufferData");
    }
    std::vector<ALshort> pcm(mono.size());
    std::transform(mono.begin(), mono.end(), pcm.begin(), [](float sample) {
        // Clamping comes before scaling so that a sample beyond full scale saturates instead of
        // overflowing the 16-bit cast: 1.5 becomes 32767, -1.0 becomes -32767, and 0.5 gives
        // 16383.5, which rounds to 16384.
        return static_cast<ALshort>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    });
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(ALshort)), sampleRate);
    return openal::CheckAl("alBufferData");
}

// Turns a name into the index that AL_SOURCE_RESAMPLER_SOFT takes. The match is exact, including
// case.
Result<ALint> FindResampler(const std::string &name)
{
    if (alIsExtensionPresent("AL_SOFT_source_resampler") != AL_TRUE)
        return Error { "alIsExtensionPresent",
                       "OpenAL cannot choose a resampler (AL_SOFT_source_resampler)" };
    const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    for (ALint i = 0; i < count; ++i) {
        const ALchar *each = alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i);
        if (each && name == each)
            return i;
    }
    // A failed query can also leave the loop without a match, so a pending OpenAL error is
    // reported ahead of the plain "no such resampler".
    if (Status status = openal::CheckAl("alGetStringiSOFT"); !status)
        return status.error();
    return Error { "alGetStringiSOFT", "OpenAL has no \"" + name + "\" resampler" };
}

} // namespace

OpenAlSource::~OpenAlSource()
{
    // Create can fail with only the buffer made, or with neither object, so each handle is tested
    // on its own and zero means nothing to release.
    if (!device || (!source && !buffer))
        return;
    ContextGuard guard(device->context);
    if (!guard.ok())
        return; // nothing can be released without the context; the device frees them
    // The source goes before the buffer because OpenAL refuses to delete a buffer that is still
    // attached to a source.
    if (source) {
        alDeleteSources(1, &source); // stops it first
        openal::CountDestroyed(LiveKind::Source);
    }
    if (buffer) {
        alDeleteBuffers(1, &buffer);
        openal::CountDestroyed(LiveKind::Buffer);
    }
}

Result<std::shared_ptr<OpenAlSource>> OpenAlSource::Create(std::shared_ptr<OpenAlDevice> device,
                                                           std::span<const float> mono,
                                                           int sampleRate,
                                                           const std::string &resampler)
{
    auto state = std::make_shared<OpenAlSource>();
    state->device = device;
    state->frames = static_cast<ALint>(mono.size());

    // Declared after state, so on an early return the guard restores the previous context first,
    // and then the destructor of state takes its own guard to release what was made.
    ContextGuard guard(device->context);
    if (Status status = openal::CheckCurrent(guard); !status)
        return status.error();

    // The name is resolved before any OpenAL object exists, so an unknown resampler fails with
    // nothing to undo.
    std::optional<ALint> resamplerIndex;
    if (!resampler.empty()) {
        Result<ALint> found = FindResampler(resampler);
        if (!found)
            return found.error();
        resamplerIndex = found.value();
    }

    alGenBuffers(1, &state->buffer);
    if (Status status = openal::CheckAl("alGenBuffers"); !status) {
        // Zero keeps the destructor from deleting, and counting as destroyed, a buffer that was
        // never made or counted.
        state->buffer = 0;
        return status.error();
    }
    // Counted before the upload, so that if the upload fails the destructor's CountDestroyed still
    // balances.
    openal::CountCreated(LiveKind::Buffer);
    if (Status status = Upload(state->buffer, mono, sampleRate); !status)
        return status.error();

    alGenSources(1, &state->source);
    if (Status status = openal::CheckAl("alGenSources"); !status) {
        state->source = 0;
        return status.error();
    }
    openal::CountCreated(LiveKind::Source);

    // The defaults of a new 3D buffer, all set explicitly: OpenAL's own cone direction is
    // "none" (omnidirectional), which would make every cone do nothing.
    const ALuint id = state->source;
    const auto forward = ToOpenAl({ 0, 0, 1 });
    alSourcei(id, AL_BUFFER, static_cast<ALint>(state->buffer));
    alSourcei(id, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(id, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(id, AL_MAX_DISTANCE, FLT_MAX);
    // Taken from the device, so a source made after the rolloff was changed starts with the same
    // factor as the others.
    alSourcef(id, AL_ROLLOFF_FACTOR, device->rolloff);
    alSource3f(id, AL_POSITION, 0, 0, 0);
    alSource3f(id, AL_VELOCITY, 0, 0, 0);
    alSourcefv(id, AL_DIRECTION, forward.data());
    // Inner and outer angles of 360 degrees put every direction inside the cone, so the direction
    // set above has no audible effect until the angles are narrowed.
    alSourcef(id, AL_CONE_INNER_ANGLE, 360.0f);
    alSourcef(id, AL_CONE_OUTER_ANGLE, 360.0f);
    alSourcef(id, AL_CONE_OUTER_GAIN, 1.0f);
    alSourcef(id, AL_GAIN, 1.0f);
    if (resamplerIndex)
        alSourcei(id, AL_SOURCE_RESAMPLER_SOFT, *resamplerIndex);
    // One check covers the whole run of setters, since OpenAL holds the first error until it is
    // read.
    if (Status status = openal::CheckAl("alSourcei"); !status)
        return status.error();

    // Registered only once fully set up, so device-wide settings never reach a half-made source.
    // The device keeps a weak pointer, which avoids a cycle with the source's shared one.
    device->AddSource(state);
    return state;
}

} // namespace sound
