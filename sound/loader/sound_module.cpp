// Loading the sound levels' module with the dynamic loader.
#include "sound_module.h"

#include "sound_calls.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace sound::module {
namespace {

const SoundCalls *gCalls = nullptr;

base::Error LoaderFailure(const char *call)
{
    const char *said = dlerror();
    return { call, said ? said : "the dynamic loader gives no reason" };
}

/// The folder of the running program's real path, where the module is installed in a folder of
/// its own.
base::Result<std::string> ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length < 0)
        return base::Error { "readlink /proc/self/exe", std::strerror(errno) };
    const std::string program(path, std::size_t(length));
    return program.substr(0, program.rfind('/'));
}

base::Result<void *> Open()
{
    // A process that links the levels (a test) has them already: the same copy, never a second.
    if (void *handle = dlopen(VIRELDA_SOUND_MODULE, RTLD_NOW | RTLD_NOLOAD))
        return handle;
    dlerror(); // not there yet: that is no error
    // By its full path: no search path of the environment decides which file is run.
    const base::Result<std::string> folder = ProgramFolder();
    if (!folder)
        return folder.error();
    const std::string path = folder.value() + "/" VIRELDA_SOUND_MODULE_DIR "/" VIRELDA_SOUND_MODULE;
    if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        return handle;
    return LoaderFailure("dlopen");
}

} // namespace

base::Result<const SoundCalls *> Load()
{
    if (gCalls)
        return gCalls;
    const base::Result<void *> handle = Open();
    if (!handle)
        return handle.error();
    // The module stays loaded until the program ends: the scene's objects are its code.
    using TableFunction = const SoundCalls *(*)();
    const auto table = reinterpret_cast<TableFunction>(
            dlsym(handle.value(), VIRELDA_SOUND_CALLS_STRING(VIRELDA_SOUND_ABI)));
    if (!table)
        return LoaderFailure("dlsym");
    gCalls = table();
    return gCalls;
}

const SoundCalls *Loaded()
{
    return gCalls;
}

} // namespace sound::module
