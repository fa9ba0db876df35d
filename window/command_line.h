// The program's command line: what it asks for, read before any window exists.
#pragma once

#include "status.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace window {

/// What the command line asks the program to do.
struct CommandLine
{
    enum class Action { Run, Help, Version, ListDevices, ListHrtf };
    Action action = Action::Run;
    /// The sound file to load instead of blip.wav, as given; empty for none.
    QString file;
    /// The output device and the HRTF data set asked for by name; empty for the defaults.
    QString device;
    QString hrtf;
    /// Whether they were given at all: an empty name given asks for the default, over a kept
    /// choice.
    bool deviceGiven = false;
    bool hrtfGiven = false;
    /// The built-in sound asked for by name, as given; empty for blip.wav. FILE outranks it.
    QString sound;
};

/// Reads the arguments (the program's name first) the way GNU programs do: options anywhere,
/// "--" ends them, at most one FILE. A command line that cannot be carried out fails with the
/// one line that says what is wrong, without the program's name, as the reason.
base::Result<CommandLine> ParseCommandLine(const QStringList &arguments);

/// The text --help prints.
QString HelpText();

/// The text --version prints.
QString VersionText();

/// What --list-devices and --list-hrtf print: the names, one a line.
QString NameList(const std::vector<std::string> &names);

/// The refusal of a name that the engine does not offer, e.g. what = "output device": the line
/// naming it, without the program's name, then the names it does offer, one a line.
QStringList UnknownName(const QString &what, const QString &name,
                        const std::vector<std::string> &offered);

/// The refusal of a built-in sound's name that is not one: the line naming it, then the names
/// there are, one a line.
QStringList UnknownSound(const QString &name);

/// The sound file the window is to load: FILE made absolute, else the built-in sound asked for
/// (see BuiltInSoundFile), else empty for blip.wav. The sound's name must be a known one.
QString SoundFileFor(const CommandLine &line, const QString &programFolder);

/// Fails when the sound file cannot be opened for reading, with the system's words as the
/// reason. Only a regular file counts: a directory, a pipe or a device is refused.
base::Status CheckReadable(const QString &path);

} // namespace window
