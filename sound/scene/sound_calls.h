// The table of calls the sound levels hand to the program that loads them, one pointer a line of
// sound_calls.def.
#pragma once

#include "output_choice.h"
#include "output_events.h"
#include "sound_scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound {

struct SoundCalls
{
// The arguments are a type, a name and a parameter list, which no parentheses may enclose.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define SOUND_CALL(when, name, result, parameters, arguments) result(*name) parameters;
#include "sound_calls.def"
#undef SOUND_CALL
};

} // namespace sound

/// The one function the sound levels export for the loader: their table. Its name carries the
/// program's version, so a program never takes the table of another version's levels (an
/// upgrade while it runs): the lookup fails with the name instead.
#define VIRELDA_SOUND_CALLS_FUNCTION VIRELDA_SOUND_CALLS_NAME(VIRELDA_SOUND_ABI)
#define VIRELDA_SOUND_CALLS_NAME(abi) VIRELDA_SOUND_CALLS_JOIN(abi)
#define VIRELDA_SOUND_CALLS_JOIN(abi) virelda_sound_calls_##abi
#define VIRELDA_SOUND_CALLS_STRING(abi) VIRELDA_SOUND_CALLS_QUOTE(abi)
#define VIRELDA_SOUND_CALLS_QUOTE(abi) "virelda_sound_calls_" #abi

extern "C" const sound::SoundCalls *VIRELDA_SOUND_CALLS_FUNCTION();
