// Making and releasing a 3D OpenAL source.
#include "openal_source.h"

#include "checked_calls.h"
#include "coordinates.h"
#include "live_objects.h"
#include "openal_buffer.h"
#include "openal_context.h"
#include "openal_device.h"

#include <AL/alext.h>

#include <cfloat>

namespace sound {

using openal::ContextGuard;
using openal::LiveKind;

namespace {

base::Result<ALint> FindResampler(const std::string &name)
{
    if (alIsExtensionPresent("AL_SOFT_source_resampler") != AL_TRUE)
        return base::Error { "alIsExtensionPresent",
                             "OpenAL cannot choose a resampler (AL_SOFT_source_resampler)" };
    ALint count = 0;
    if (base::Status status = openal::GetInteger(AL_NUM_RESAMPLERS_SOFT, count); !status)
        return status.error();
    for (ALint i = 0; i < count; ++i) {
        std::string each;
        if (base::Status status = openal::GetStringi(AL_RESAMPLER_NAME_SOFT, i, each); !status)
            return status.error();
        if (each == name)
            return i;
    }
    return base::Error { "alGetStringiSOFT", "OpenAL has no \"" + name + "\" resampler" };
}

} // namespace

OpenAlSource::~OpenAlSource()
{
    if (!device_ || !source_)
        return;
    ContextGuard guard(device_->Context());
    if (!guard.ok())
        return; // nothing can be released without the context; the device frees it
    alDeleteSources(1, &source_); // stops it first, and lets go of its buffer
    openal::CountDestroyed(LiveKind::Source);
}

base::Result<std::shared_ptr<OpenAlSource>>
OpenAlSource::Create(std::shared_ptr<const OpenAlBuffer> buffer, const std::string &resampler)
{
    std::shared_ptr<OpenAlSource> state(new OpenAlSource);
    const std::shared_ptr<OpenAlDevice> device = buffer->Device();
    state->device_ = device;
    state->buffer_ = std::move(buffer);

    ContextGuard guard(device->Context());
    if (base::Status status = openal::CheckCurrent(guard); !status)
        return status.error();

    // Named, never left to the engine: its default differs between releases.
    base::Result<ALint> resamplerIndex = FindResampler(resampler);
    if (!resamplerIndex)
        return resamplerIndex.error();

    if (base::Status status = openal::GenSource(state->source_); !status) {
        state->source_ = 0;
        return status.error();
    }
    openal::CountCreated(LiveKind::Source);

    // The defaults of a new 3D buffer, all set explicitly: OpenAL's own cone direction is
    // "none" (omnidirectional), which would make every cone do nothing.
    const ALuint id = state->source_;
    const auto forward = ToOpenAl({ 0, 0, 1 });
    using openal::Source3f;
    using openal::Sourcef;
    using openal::Sourcefv;
    using openal::Sourcei;
    // Every call is made, in order, and checks itself: the first to fail is the one reported.
    for (const base::Status &status : {
                 Sourcei(id, AL_BUFFER, static_cast<ALint>(state->buffer_->Id())),
                 Sourcei(id, AL_SOURCE_RELATIVE, AL_FALSE),
                 Sourcef(id, AL_REFERENCE_DISTANCE, 1.0f),
                 Sourcef(id, AL_MAX_DISTANCE, FLT_MAX),
                 Sourcef(id, AL_ROLLOFF_FACTOR, device->Rolloff()),
                 Source3f(id, AL_POSITION, 0, 0, 0),
                 Source3f(id, AL_VELOCITY, 0, 0, 0),
                 Sourcefv(id, AL_DIRECTION, forward.data()),
                 Sourcef(id, AL_CONE_INNER_ANGLE, 360.0f),
                 Sourcef(id, AL_CONE_OUTER_ANGLE, 360.0f),
                 Sourcef(id, AL_CONE_OUTER_GAIN, 1.0f),
                 Sourcef(id, AL_GAIN, 1.0f),
                 Sourcei(id, AL_SOURCE_RESAMPLER_SOFT, resamplerIndex.value()),
         }) {
        if (!status)
            return status.error();
    }

    device->AddSource(state);
    return state;
}

} // namespace sound
