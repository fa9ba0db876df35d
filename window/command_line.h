// The program's command line: what it asks for, read before any window exists.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace window {

/// What the command line asks the program to do.
struct CommandLine
{
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    /// The sound file to load instead of blip.wav, as given; empty for none.
    QString file;
    /// For Refuse: the one line that says what is wrong, without the program's name.
    QString error;
};

/// Reads the arguments (the program's name first) the way GNU programs do: options anywhere,
/// "--" ends them, at most one FILE.
CommandLine ParseCommandLine(const QStringList &arguments);

/// The text --help prints.
QString HelpText();

/// The text --version prints.
QString VersionText();

/// Why the sound file cannot be opened for reading, in the system's words; empty when it can.
/// Only a regular file counts: a directory, a pipe or a device is refused.
std::optional<QString> CannotOpen(const QString &path);

} // namespace window
