// The sound levels (the scene and everything under it, with OpenAL Soft and libsndfile) live in
// a module of their own in the program's folder, loaded the first time the program needs sound: a
// window that is only looked at never maps the audio engine.
#pragma once

#include "sound_engine.h"
#include "status.h"

namespace sound {

/// The engine, loading the module the first time: from the process when it carries the levels
/// already (a test that links them), else the file in the program's folder. An error with the
/// loader's own words (which name the library that is missing or broken) when it cannot be
/// loaded; a later call tries again. The module stays loaded until the program ends.
base::Result<Engine *> LoadEngine();

/// The engine when the module is loaded already; null before the first LoadEngine succeeds.
Engine *LoadedEngine();

} // namespace sound
