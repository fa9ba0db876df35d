// Loading the sound levels' module with the dynamic loader.
#include "sound_module.h"

#include "program_folder.h"

#include <dlfcn.h>

#include <string>

namespace sound {
namespace {

Engine *gEngine = nullptr;

constexpr const char *kFactory = VIRELDA_SOUND_ENGINE_STRING(VIRELDA_SOUND_ABI);

base::Error LoaderFailure(const std::string &call)
{
    const char *said = dlerror();
    return { call, said ? said : "the dynamic loader gives no reason" };
}

using Factory = Engine *(*)();

/// The factory, from the module in the program's folder, by its full path: no search path of
/// the environment decides which file is run.
base::Result<Factory> OpenModule()
{
    const base::Result<std::string> folder = base::ProgramFolder();
    if (!folder)
        return folder.error();
    const std::string path = folder.value() + "/" VIRELDA_SOUND_MODULE_DIR "/" VIRELDA_SOUND_MODULE;
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return LoaderFailure("dlopen");
    void *factory = dlsym(module, kFactory);
    if (!factory)
        return LoaderFailure("dlsym");
    return reinterpret_cast<Factory>(factory);
}

} // namespace

base::Result<Engine *> LoadEngine()
{
    if (gEngine)
        return gEngine;
    // A process that links the levels (a test) has the factory already: the same copy, never a
    // second.
    Factory factory = reinterpret_cast<Factory>(dlsym(RTLD_DEFAULT, kFactory));
    if (!factory) {
        dlerror(); // not there: that is no error
        const base::Result<Factory> opened = OpenModule();
        if (!opened)
            return opened.error();
        factory = opened.value();
    }
    gEngine = factory();
    if (!gEngine)
        return base::Error { kFactory, "the sound module made no engine" };
    return gEngine;
}

Engine *LoadedEngine()
{
    return gEngine;
}

} // namespace sound
