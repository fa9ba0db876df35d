// The sound levels' table of calls, as the loader takes it.
#include "sound_calls.h"

extern "C" __attribute__((visibility("default"))) const sound::SoundCalls *
VIRELDA_SOUND_CALLS_FUNCTION()
{
    static const sound::SoundCalls calls = {
#define SOUND_CALL(when, name, result, parameters, arguments) &sound::name,
#include "sound_calls.def"
#undef SOUND_CALL
    };
    return &calls;
}
