// Checked OpenAL calls, each named for itself and the property it sets or reads.
#include "checked_calls.h"

#include "openal_context.h"

#include <AL/alext.h>

#include <string>

namespace sound::openal {

namespace {

/// The properties the program sets or reads, by name; others by number.
std::string ParamName(ALenum param)
{
    // An unlisted property falls through to its number in decimal, while the OpenAL headers give
    // hex: AL_PITCH (0x1003) would show as "alSourcef(4099)". Give a newly used property a case
    // here to keep messages readable.
    switch (param) {
    case AL_BUFFER:
        return "AL_BUFFER";
    case AL_SOURCE_RELATIVE:
        return "AL_SOURCE_RELATIVE";
    case AL_LOOPING:
        return "AL_LOOPING";
    case AL_SAMPLE_OFFSET:
        return "AL_SAMPLE_OFFSET";
    case AL_SOURCE_STATE:
        return "AL_SOURCE_STATE";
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
    case AL_ORIENTATION:
        return "AL_ORIENTATION";
    case AL_CONE_INNER_ANGLE:
        return "AL_CONE_INNER_ANGLE";
    case AL_CONE_OUTER_ANGLE:
        return "AL_CONE_OUTER_ANGLE";
    case AL_CONE_OUTER_GAIN:
        return "AL_CONE_OUTER_GAIN";
    case AL_GAIN:
        return "AL_GAIN";
    case AL_DOPPLER_FACTOR:
        return "AL_DOPPLER_FACTOR";
    case AL_SOURCE_RESAMPLER_SOFT:
        return "AL_SOURCE_RESAMPLER_SOFT";
    case AL_NUM_RESAMPLERS_SOFT:
        return "AL_NUM_RESAMPLERS_SOFT";
    case AL_RESAMPLER_NAME_SOFT:
        return "AL_RESAMPLER_NAME_SOFT";
    default:
        return std::to_string(param);
    }
}

// Kept apart from ParamName because AL and ALC number their properties independently and the
// values overlap: 0x1007 is AL_LOOPING there and ALC_FREQUENCY here.
std::string AlcParamName(ALCenum param)
{
    switch (param) {
    case ALC_FREQUENCY:
        return "ALC_FREQUENCY";
    case ALC_CONNECTED:
        return "ALC_CONNECTED";
    case ALC_HRTF_SOFT:
        return "ALC_HRTF_SOFT";
    case ALC_HRTF_STATUS_SOFT:
        return "ALC_HRTF_STATUS_SOFT";
    case ALC_NUM_HRTF_SPECIFIERS_SOFT:
        return "ALC_NUM_HRTF_SPECIFIERS_SOFT";
    case ALC_HRTF_SPECIFIER_SOFT:
        return "ALC_HRTF_SPECIFIER_SOFT";
    default:
        return std::to_string(param);
    }
}

/// The AL error the call left, naming it with its property.
base::Status Checked(const char *function, ALenum param)
{
    // Built on success as well, since the error is read after the name is made; making it calls
    // nothing in OpenAL, so the pending error is undisturbed.
    const std::string call = std::string(function) + "(" + ParamName(param) + ")";
    return CheckAl(call.c_str());
}

// Reads the device's error without clearing an older one, so each caller calls alcGetError before
// its own ALC call.
base::Status CheckedAlc(ALCdevice *device, const char *function, ALCenum param)
{
    const std::string call = std::string(function) + "(" + AlcParamName(param) + ")";
    return CheckAlc(device, call.c_str());
}

} // namespace

// Sets state of the whole current context, so it affects how distance attenuates all its sources.
base::Status DistanceModel(ALenum model)
{
    alDistanceModel(model);
    return CheckAl("alDistanceModel");
}

// In position units per second, metres here; OpenAL rejects zero and negative speeds.
base::Status SpeedOfSound(ALfloat speed)
{
    alSpeedOfSound(speed);
    return CheckAl("alSpeedOfSound");
}

// Zero turns the Doppler effect off; a negative factor is an error.
base::Status DopplerFactor(ALfloat factor)
{
    alDopplerFactor(factor);
    return CheckAl("alDopplerFactor");
}

// Also attaches a buffer through AL_BUFFER, with 0 to detach; OpenAL refuses that change while the
// source is playing or paused.
base::Status Sourcei(ALuint source, ALenum param, ALint value)
{
    alSourcei(source, param, value);
    return Checked("alSourcei", param);
}

base::Status Sourcef(ALuint source, ALenum param, ALfloat value)
{
    alSourcef(source, param, value);
    return Checked("alSourcef", param);
}

// The coordinates go through unchanged, so callers must already have turned them into OpenAL's
// right-handed space.
base::Status Source3f(ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    alSource3f(source, param, x, y, z);
    return Checked("alSource3f", param);
}

// The property decides how many floats are read, three for AL_POSITION and one for AL_GAIN;
// nothing here checks the array's length.
base::Status Sourcefv(ALuint source, ALenum param, const ALfloat *values)
{
    alSourcefv(source, param, values);
    return Checked("alSourcefv", param);
}

// A paused source resumes where it was, but one already playing starts again from the beginning.
base::Status SourcePlay(ALuint source)
{
    alSourcePlay(source);
    return CheckAl("alSourcePlay");
}

base::Status SourcePause(ALuint source)
{
    alSourcePause(source);
    return CheckAl("alSourcePause");
}

// AL_ORIENTATION reads six floats, the forward vector and then the up vector; AL_POSITION and
// AL_VELOCITY read three.
base::Status Listenerfv(ALenum param, const ALfloat *values)
{
    alListenerfv(param, values);
    return Checked("alListenerfv", param);
}

// Use value only when the status is good; a failed query need not have written it.
base::Status GetSourcei(ALuint source, ALenum param, ALint &value)
{
    alGetSourcei(source, param, &value);
    return Checked("alGetSourcei", param);
}

base::Status GetSourcef(ALuint source, ALenum param, ALfloat &value)
{
    alGetSourcef(source, param, &value);
    return Checked("alGetSourcef", param);
}

// The caller's array must have room for as many floats as the property has.
base::Status GetSourcefv(ALuint source, ALenum param, ALfloat *values)
{
    alGetSourcefv(source, param, values);
    return Checked("alGetSourcefv", param);
}

base::Status GetListenerfv(ALenum param, ALfloat *values)
{
    alGetListenerfv(param, values);
    return Checked("alGetListenerfv", param);
}

// Context-wide state, returned by alGetFloat rather than written through a pointer, so value is
// overwritten even when the check fails.
base::Status GetFloat(ALenum param, ALfloat &value)
{
    value = alGetFloat(param);
    return Checked("alGetFloat", param);
}

base::Status GetInteger(ALenum param, ALint &value)
{
    value = alGetInteger(param);
    return Checked("alGetInteger", param);
}

base::Status GetStringi(ALenum param, ALint index, std::string &value)
{
    const ALchar *text = alGetStringiSOFT(param, index);
    // The error is checked before the null text, so OpenAL's own reason wins over the general
    // message below.
    if (base::Status status = Checked("alGetStringiSOFT", param); !status)
        return status;
    if (!text)
        return base::Error { "alGetStringiSOFT(" + ParamName(param) + ")",
                             "OpenAL gave no text for index " + std::to_string(index) };
    // Copied, because the text belongs to the library; on either failure above, value keeps what
    // it held.
    value = text;
    return base::Status::Ok();
}

base::Status GenBuffer(ALuint &buffer)
{
    alGenBuffers(1, &buffer);
    return CheckAl("alGenBuffers");
}

base::Status GenSource(ALuint &source)
{
    alGenSources(1, &source);
    return CheckAl("alGenSources");
}

// The size is in bytes, not samples. OpenAL copies the data before returning, so the caller may
// free it straight afterwards.
base::Status BufferData(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size,
                        ALsizei rate)
{
    alBufferData(buffer, format, data, size, rate);
    return CheckAl("alBufferData");
}

base::Status GetIntegerv(ALCdevice *device, ALCenum param, ALCint &value)
{
    // Reading the error also resets it; without this, a leftover from an earlier call would be
    // blamed on this one.
    alcGetError(device);
    // The 1 is the room in value, counted in integers, so this suits properties with a single
    // integer answer.
    alcGetIntegerv(device, param, 1, &value);
    return CheckedAlc(device, "alcGetIntegerv", param);
}

base::Status GetStringi(ALCdevice *device, ALCenum param, ALCint index, std::string &value)
{
    alcGetError(device);
    const ALCchar *text = alcGetStringiSOFT(device, param, index);
    if (base::Status status = CheckedAlc(device, "alcGetStringiSOFT", param); !status)
        return status;
    if (!text)
        return base::Error { "alcGetStringiSOFT(" + AlcParamName(param) + ")",
                             "OpenAL gave no text for index " + std::to_string(index) };
    value = text;
    return base::Status::Ok();
}

// For loopback devices, which mix on request; buffer must hold frames times the channel count of
// the device's render format.
base::Status RenderSamples(ALCdevice *device, ALCvoid *buffer, ALCsizei frames)
{
    alcGetError(device);
    alcRenderSamplesSOFT(device, buffer, frames);
    return CheckAlc(device, "alcRenderSamplesSOFT");
}

base::Status ResetDevice(ALCdevice *device, const ALCint *attributes)
{
    alcGetError(device);
    // The return value decides success here, and the device's error is fetched just to explain a
    // refusal.
    if (alcResetDeviceSOFT(device, attributes) != ALC_TRUE)
        return AlcFailure(device, "alcResetDeviceSOFT");
    return base::Status::Ok();
}

// The new context is not made current, and the caller must destroy it.
base::Result<ALCcontext *> CreateContext(ALCdevice *device, const ALCint *attributes)
{
    alcGetError(device);
    ALCcontext *context = alcCreateContext(device, attributes);
    if (!context)
        return AlcFailure(device, "alcCreateContext");
    return context;
}

} // namespace sound::openal
