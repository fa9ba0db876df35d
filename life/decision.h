// What an error means for the life of the sound scene: the one place that decides it.
#pragma once

#include "status.h"

namespace life {

/// What SceneLife does with an error.
enum class Decision {
    /// End the program's work: the window's fatal report.
    Fail,
    /// The output is gone: let the scene go and wait for an output to come back.
    Wait,
    /// The output chosen by name cannot be opened: play on the default one, with a warning.
    UseDefaultOutput,
    /// The HRTF data set chosen is not offered: let the engine choose, with a warning.
    UseEngineDataSet,
    /// A request of the user's is turned down: a warning, and the scene goes on as it was.
    Refuse,
};

/// What was being done when the error came.
enum class Step {
    /// Initialise, as the user pressed it.
    Initialise,
    /// The scene built again, on another output or with another choice, or after a wait.
    Rebuild,
    /// A control, a button or the watch's look on a built scene.
    Control,
    /// Asking the engine for something the program can do without (a list, its events).
    Ask,
};

/// Where the error came from, beyond its kind.
struct Situation
{
    Step step = Step::Control;
    /// The scene waits for its output to come back.
    bool waiting = false;
    /// The sound being loaded is the program's own (blip.wav), whose failure is the program's.
    bool ownSound = false;
};

/// The decision for an error, by its kind and where it came from.
Decision Decide(const base::Error &error, const Situation &situation);

} // namespace life
