// The user's choices kept between runs: the output device, the HRTF data set, the sound and the
// folder the Open dialog last showed.
#pragma once

#include "status.h"

#include <QString>

#include <optional>

namespace window {

/// What was chosen in the window in an earlier run. Empty values are the defaults.
struct Choices
{
    QString device;
    QString hrtf;
    /// A built-in sound's name ("blip", "noise") or a file's full path.
    QString sound;
    /// Where the Open dialog opens.
    QString openFolder;

    bool operator==(const Choices &) const = default;
};

/// The file the choices are kept in ($XDG_CONFIG_HOME/virelda/virelda.conf, an INI file) and
/// what it held at the start. A file that cannot be read is ignored, and left as it is until the
/// user makes a choice.
class KeptChoices
{
public:
    /// Reads the file at path; FilePath() unless a test names another.
    explicit KeptChoices(const QString &path = FilePath());

    /// $XDG_CONFIG_HOME/virelda/virelda.conf, or ~/.config/virelda/virelda.conf.
    static QString FilePath();

    const QString &Path() const { return path_; }
    /// What the file held when it was read; the defaults when it could not be.
    const Choices &Kept() const { return kept_; }
    /// Why the file could not be read; nothing when it could (or was not there).
    const std::optional<base::Error> &Problem() const { return problem_; }

    /// Keeps these choices in place of what was there.
    base::Status Keep(const Choices &choices);
    /// Forgets every choice: the next start uses the defaults.
    base::Status Forget();

private:
    QString path_;
    Choices kept_;
    std::optional<base::Error> problem_;
};

} // namespace window
