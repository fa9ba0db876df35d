// The AL calls that set a context's laws and a source's properties, each checked on its own
// in the current context, so that a failure names the call that failed.
#pragma once

#include "status.h"

#include <AL/al.h>

namespace sound::openal {

// Each fails with the AL error its call left, naming the call (and the property it set, as
// "alSourcef(AL_GAIN)"); the error pending before is cleared first by ContextGuard.

base::Status DistanceModel(ALenum model);
base::Status SpeedOfSound(ALfloat speed);
base::Status DopplerFactor(ALfloat factor);

base::Status Sourcei(ALuint source, ALenum param, ALint value);
base::Status Sourcef(ALuint source, ALenum param, ALfloat value);
base::Status Source3f(ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z);
base::Status Sourcefv(ALuint source, ALenum param, const ALfloat *values);

} // namespace sound::openal
