// The OpenAL calls the engine's wrapper and the layer make, each checked on its own, so that a
// failure names the call that failed and the property it set or read ("alSourcef(AL_GAIN)"),
// from the call itself.
#pragma once

#include "status.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace sound::openal {

// AL calls, in the current context; each fails with the AL error its call left. The error
// pending before is cleared first by ContextGuard.

base::Status DistanceModel(ALenum model);
base::Status SpeedOfSound(ALfloat speed);
base::Status DopplerFactor(ALfloat factor);

base::Status Sourcei(ALuint source, ALenum param, ALint value);
base::Status Sourcef(ALuint source, ALenum param, ALfloat value);
base::Status Source3f(ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z);
base::Status Sourcefv(ALuint source, ALenum param, const ALfloat *values);
base::Status SourcePlay(ALuint source);
base::Status SourcePause(ALuint source);
base::Status Listenerfv(ALenum param, const ALfloat *values);

base::Status GetSourcei(ALuint source, ALenum param, ALint &value);
base::Status GetSourcef(ALuint source, ALenum param, ALfloat &value);
base::Status GetSourcefv(ALuint source, ALenum param, ALfloat *values);
base::Status GetListenerfv(ALenum param, ALfloat *values);
base::Status GetFloat(ALenum param, ALfloat &value);
base::Status GetInteger(ALenum param, ALint &value);
/// alGetStringiSOFT; a null answer is a failure too.
base::Status GetStringi(ALenum param, ALint index, std::string &value);

base::Status GenBuffer(ALuint &buffer);
base::Status GenSource(ALuint &source);
base::Status BufferData(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size,
                        ALsizei rate);

// ALC calls on a device; each fails with the ALC error the device was left with (the error
// pending before is cleared first).

base::Status GetIntegerv(ALCdevice *device, ALCenum param, ALCint &value);
/// alcGetStringiSOFT; a null answer is a failure too.
base::Status GetStringi(ALCdevice *device, ALCenum param, ALCint index, std::string &value);
base::Status RenderSamples(ALCdevice *device, ALCvoid *buffer, ALCsizei frames);
base::Status ResetDevice(ALCdevice *device, const ALCint *attributes);
base::Result<ALCcontext *> CreateContext(ALCdevice *device, const ALCint *attributes);

} // namespace sound::openal
