// Checked AL calls, each named for itself.
#include "checked_calls.h"

#include "openal_context.h"

#include <AL/alext.h>

#include <string>

namespace sound::openal {

namespace {

/// The source properties we set, by name; others by number.
std::string ParamName(ALenum param)
{
    // The text goes only into error messages. A property missing here appears as its decimal
    // value, so a failed alSourcef on AL_PITCH (0x1003) would read "alSourcef(4099)".
    switch (param) {
    case AL_BUFFER:
        return "AL_BUFFER";
    case AL_SOURCE_RELATIVE:
        return "AL_SOURCE_RELATIVE";
    case AL_LOOPING:
        return "AL_LOOPING";
    case AL_SAMPLE_OFFSET:
        return "AL_SAMPLE_OFFSET";
    case AL_REFERENCE_DISTANCE:
        return "AL_REFERENCE_DISTANCE";
    case AL_MAX_DISTANCE:
        return "AL_MAX_DISTANCE";
    case AL_ROLLOFF_FACTOR:
        return "AL_ROLLOFF_FACTOR";
    case AL_POSITION:
        return "AL_POSITION";
    case AL_VELOCITY:
        return "AL_VELOCITY";
    case AL_DIRECTION:
        return "AL_DIRECTION";
    case AL_CONE_INNER_ANGLE:
        return "AL_CONE_INNER_ANGLE";
    case AL_CONE_OUTER_ANGLE:
        return "AL_CONE_OUTER_ANGLE";
    case AL_CONE_OUTER_GAIN:
        return "AL_CONE_OUTER_GAIN";
    case AL_GAIN:
        return "AL_GAIN";
    case AL_SOURCE_RESAMPLER_SOFT:
        return "AL_SOURCE_RESAMPLER_SOFT";
    default:
        return std::to_string(param);
    }
}

// Runs directly after the AL call it reports on, since CheckAl reads and clears the context's one
// pending error: another AL call in between could have its error blamed on this one.
base::Status CheckSource(const char *function, ALenum param)
{
    const std::string call = std::string(function) + "(" + ParamName(param) + ")";
    return CheckAl(call.c_str());
}

} // namespace

// Sets the law of the whole current context, so the caller must hold a ContextGuard on the right
// device; the same goes for the two calls below.
base::Status DistanceModel(ALenum model)
{
    alDistanceModel(model);
    return CheckAl("alDistanceModel");
}

base::Status SpeedOfSound(ALfloat speed)
{
    alSpeedOfSound(speed);
    return CheckAl("alSpeedOfSound");
}

base::Status DopplerFactor(ALfloat factor)
{
    alDopplerFactor(factor);
    return CheckAl("alDopplerFactor");
}

base::Status Sourcei(ALuint source, ALenum param, ALint value)
{
    alSourcei(source, param, value);
    return CheckSource("alSourcei", param);
}

base::Status Sourcef(ALuint source, ALenum param, ALfloat value)
{
    alSourcef(source, param, value);
    return CheckSource("alSourcef", param);
}

base::Status Source3f(ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    alSource3f(source, param, x, y, z);
    return CheckSource("alSource3f", param);
}

// The pointer goes to the engine as it is, so values must hold as many floats as param reads:
// three for AL_POSITION, one for AL_GAIN.
base::Status Sourcefv(ALuint source, ALenum param, const ALfloat *values)
{
    alSourcefv(source, param, values);
    return CheckSource("alSourcefv", param);
}

} // namespace sound::openal
