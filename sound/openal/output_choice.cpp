// Asking the engine which output devices and HRTF data sets it offers.
#include "output_choice.h"

#include "openal_context.h"
#include "openal_device.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstring>

namespace sound {

base::Result<std::vector<std::string>> ListOutputDevices()
{
    // The full list names each output of a sound server; the short one names only the backends.
    const ALCenum which = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE
            ? ALC_ALL_DEVICES_SPECIFIER
            : ALC_DEVICE_SPECIFIER;
    alcGetError(nullptr);
    const ALCchar *list = alcGetString(nullptr, which);
    if (!list)
        return openal::AlcFailure(nullptr, "alcGetString");
    // One name after another, each ended by a zero, the whole by an empty name.
    std::vector<std::string> names;
    for (const ALCchar *name = list; *name != '\0'; name += std::strlen(name) + 1)
        names.emplace_back(name);
    return names;
}

base::Result<bool> OutputOffered(const std::string &name)
{
    if (name.empty())
        return true;
    base::Result<std::vector<std::string>> names = ListOutputDevices();
    if (!names)
        return names.error();
    return std::find(names.value().begin(), names.value().end(), name) != names.value().end();
}

base::Result<std::vector<std::string>> ListHrtfDataSets()
{
    // Any rate will do: the engine lists every set it has, whatever rate each is for.
    constexpr int kAnyRate = 48000;
    base::Result<std::shared_ptr<OpenAlDevice>> device = OpenAlDevice::OpenLoopback(kAnyRate);
    if (!device)
        return device.error();
    return device.value()->HrtfDataSets();
}

} // namespace sound
