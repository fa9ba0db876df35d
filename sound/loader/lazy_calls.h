// The sound levels' calls as the program makes them: each line of sound_calls.def as a function
// of the same name and parameters, which loads the levels the first time one that needs the
// engine is made.
#pragma once

#include "output_choice.h"
#include "output_events.h"
#include "sound_scene.h"
#include "status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound::lazy {

#define SOUND_CALL(when, name, result, parameters, arguments) result name parameters;
#include "sound_calls.def"
#undef SOUND_CALL

} // namespace sound::lazy
