// The sounds the program brings.
#include "built_in_sounds.h"

#include <array>

namespace window {

namespace {

// Keeps the built-in sounds in one fixed table, whose first entry is the default and whose entries
// the lookups hand out by reference or pointer.
constexpr std::array kSounds { BuiltInSound { "blip", "blip.wav" },
                               BuiltInSound { "noise", "noise.wav" } };

} // namespace

std::span<const BuiltInSound> BuiltInSounds()
{
    return kSounds;
}

const BuiltInSound &DefaultSound()
{
    return kSounds.front();
}

const BuiltInSound *FindBuiltInSound(const QString &name)
{
    for (const BuiltInSound &sound : kSounds) {
        if (name == QLatin1String(sound.name))
            return &sound;
    }
    return nullptr;
}

QString BuiltInSoundFile(const BuiltInSound &sound, const QString &programFolder)
{
    // The default is told by its address, so a copy of that entry would get a path instead.
    if (&sound == &DefaultSound())
        return {};
    return programFolder + u'/' + QLatin1String(sound.file);
}

} // namespace window
