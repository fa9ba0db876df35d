// The sounds the program brings, written by the build beside the program.
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace window {

/// One of them: the name --sound takes, and its file beside the program.
struct BuiltInSound
{
    const char *name;
    const char *file;
};

/// blip.wav first, the default; then the pink noise, whose highs carry the height cues.
std::span<const BuiltInSound> BuiltInSounds();

/// The one loaded when none is chosen: blip.wav.
const BuiltInSound &DefaultSound();

/// The sound of that name; null for none.
const BuiltInSound *FindBuiltInSound(const QString &name);

/// The file the window loads for it: empty for blip.wav, which it loads without being told,
/// otherwise the file in the program's folder.
QString BuiltInSoundFile(const BuiltInSound &sound, const QString &programFolder);

} // namespace window
