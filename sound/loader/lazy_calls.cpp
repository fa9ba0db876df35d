// Each call through the levels' table, loading them first where the call needs the engine.
#include "lazy_calls.h"

#include "sound_calls.h"
#include "sound_module.h"

namespace sound::lazy {
namespace {

// What a call on a scene answers while the levels are not loaded: the scene has never been
// built, and every such call on an empty scene succeeds with nothing to do or tell.
template<typename T> struct Unbuilt
{
    static T Answer() { return T {}; }
};
template<> struct Unbuilt<base::Status>
{
    static base::Status Answer() { return base::Status::Ok(); }
};
template<typename T> struct Unbuilt<base::Result<T>>
{
    static base::Result<T> Answer() { return T {}; }
};

} // namespace

#define SOUND_CALL_Loads(name, result, parameters, arguments)                                      \
    result name parameters                                                                         \
    {                                                                                              \
        const base::Result<const SoundCalls *> loaded = module::Load();                            \
        if (!loaded)                                                                               \
            return loaded.error();                                                                 \
        return loaded.value()->name arguments;                                                     \
    }
#define SOUND_CALL_OnScene(name, result, parameters, arguments)                                    \
    result name parameters                                                                         \
    {                                                                                              \
        const SoundCalls *calls = module::Loaded();                                                \
        return calls ? calls->name arguments : Unbuilt<result>::Answer();                          \
    }
#define SOUND_CALL(when, name, result, parameters, arguments)                                      \
    SOUND_CALL_##when(name, result, parameters, arguments)
#include "sound_calls.def"
#undef SOUND_CALL

} // namespace sound::lazy
