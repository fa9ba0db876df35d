// The sound levels (the scene and everything under it, with OpenAL Soft and libsndfile) live in
// a module of their own in the program's folder, loaded the first time the program needs sound: a
// window that is only looked at never maps the audio engine.
#pragma once

#include "status.h"

namespace sound {
struct SoundCalls;
}

namespace sound::module {

/// The levels' calls, loading the module the first time: from the process when it carries them
/// already (a test that links them), else the file in the program's folder. An error with the
/// loader's own words (which name the library that is missing or broken) when it cannot be
/// loaded; a later call tries again.
base::Result<const SoundCalls *> Load();

/// The calls when the module is loaded already; null before the first Load succeeds.
const SoundCalls *Loaded();

} // namespace sound::module
