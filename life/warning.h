// What the status line tells under its facts: a request that was not done as asked.
#pragma once

#include "status.h"

#include <string>

namespace life {

/// A request that was turned down or done otherwise than asked; the scene goes on. It stays
/// until the next Initialise or choice.
struct Warning
{
    enum class Kind {
        /// The output chosen by name is gone: the default one plays.
        OutputGone,
        /// The engine turned a request down (a data set, a list, its events): as it was.
        NotDone,
        /// A sound file of the user's cannot be used: the sound goes on as it was.
        SoundRefused,
        /// The choices kept from an earlier run cannot be read: the defaults are used.
        ChoicesIgnored,
    };
    Kind kind = Kind::NotDone;
    /// What it is about: the output's name, the file's path; empty where the error says it.
    std::string subject;
    base::Error error;
};

} // namespace life
