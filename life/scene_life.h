// The life of the window's sound scene: built, played, waiting for its output, built again.
#pragma once

#include "decision.h"
#include "output_watch_interface.h"
#include "sound_engine.h"
#include "status.h"
#include "warning.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace life {

/// Owns the scene, what it was built with, whether it plays and the watch of its output, and
/// decides what every error means (Decide). The window hands it the user's requests and shows
/// what it answers: an error from any call here is one that ends the program's work; everything
/// else it lives through, telling a warning where one is due.
class SceneLife
{
public:
    enum class State {
        /// No scene yet: Initialise builds one.
        NotBuilt,
        /// A scene plays on its output, or is ready to.
        Built,
        /// The output is gone; each look tries to build the scene again as it was.
        Waiting,
    };

    struct Services
    {
        /// The engine: the module's, loaded on first use, unless a test gives its own.
        std::function<base::Result<sound::Engine *>()> engine;
        /// The engine if it is loaded already, without loading it; null otherwise.
        std::function<sound::Engine *()> loadedEngine;
        /// Makes the root object of a scene; empty for the default output.
        sound::RootMaker makeRoot;
        /// The full path of the program's own sound, which plays while no other is chosen.
        std::string ownSound;
        /// The controls as they stand: the window, the quality and every bar. The output and
        /// the sound file are the life's own.
        std::function<sound::SceneSettings()> readControls;
        /// Makes the watch, the first time a scene is built.
        std::function<std::unique_ptr<OutputWatch>()> makeWatch;
    };

    explicit SceneLife(Services services);
    ~SceneLife();
    SceneLife(const SceneLife &) = delete;
    SceneLife &operator=(const SceneLife &) = delete;

    State CurrentState() const { return state_; }
    /// Whether the sound plays as the user left it: what a scene built again plays on.
    bool Playing() const { return playing_; }
    /// Between Initialise's halves, while the window shows the mono warning.
    bool Initialising() const { return initialising_; }
    /// The output device and HRTF data set asked for: the one copy of the choice.
    const sound::OutputChoice &ChosenOutput() const { return output_; }
    /// The sound file the next Initialise loads; empty for the program's own.
    const std::string &ChosenSound() const { return sound_; }
    /// The sound file the scene was built with; empty for the program's own or no scene.
    const std::string &BuiltSound() const { return builtSound_; }
    const std::optional<Warning> &PendingWarning() const { return warning_; }
    /// The scene; null until the engine is loaded (at the first Initialise at the latest).
    const sound::Scene *Scene() const { return scene_.get(); }
    const OutputWatch *Watch() const { return watch_.get(); }

    /// Initialise's first half: opens the output and loads the sound once. True when the sound
    /// has more than one channel: the window then shows the mono warning and calls
    /// CompleteInitialise once it is dismissed; otherwise the scene is built already.
    base::Result<bool> Initialise();
    /// Initialise's second half, from the controls as they stand now.
    base::Status CompleteInitialise();

    base::Status BeginPlay();
    base::Status StopPlay();
    /// A live control's call on the scene: nothing while there is no scene; a lost output is
    /// waited out.
    base::Status Apply(const std::function<base::Status(sound::Scene &)> &call);

    /// A new output device or data set: a built scene moves to it at once, keeping its place in
    /// the sound; while waiting it is taken up when an output is back.
    base::Status ChooseOutput(const sound::OutputChoice &choice);
    /// The sound file to play; empty for the program's own. A file of the user's that does not
    /// look playable is refused with a warning, and the choice before it stays; one taken plays
    /// at once in a built scene, from its start (or at the next Initialise).
    base::Status ChooseSound(const std::string &file);

    /// The watch's look, once a second: a lost output is waited out, a waiting scene is tried
    /// again, an output chosen by name that went away is left for the default.
    base::Status Look();
    /// The engine's output events: a new default output is followed, a removed one left.
    base::Status Hear(const std::vector<sound::OutputEvent> &events);

    /// The engine's scene as the status line tells it (a scene that finds its output lost on the
    /// way starts waiting: ask CurrentState afterwards).
    base::Result<sound::SceneReport> Report();
    /// A request outside the scene that the engine turned down, told as a warning.
    void Refused(const base::Error &error);
    /// Something of the window's own to tell under the status, as the life's warnings are.
    void Tell(const Warning &warning) { warning_ = warning; }

    /// The window closes: the watch stops and the scene shuts down.
    base::Status Close();
    /// The program's work has ended: the watch stops and the scene is let go, whatever happens.
    base::Status Abandon();

private:
    /// What an error at this step means now.
    Decision decide(const base::Error &error, Step step, const std::string &soundFile) const;
    /// Acts on an error that needs no more than waiting or a warning; the error when it ends
    /// the program's work.
    base::Status settle(const base::Error &error, Step step, const std::string &soundFile);
    base::Status onScene(Step step, const std::function<base::Status(sound::Scene &)> &call);

    base::Result<sound::Engine *> engine() const;
    /// The settings to build with: the controls as they stand, the output chosen, that sound.
    sound::SceneSettings settingsFor(const std::string &soundFile) const;
    std::string pathOf(const std::string &soundFile) const;
    /// Setup's first half, falling back to the default output and to the engine's data set.
    base::Result<sound::LoadedSound> load(sound::SceneSettings &settings, Step step);
    /// Builds the scene again with the sound and quality it was built with, the output chosen
    /// and the bars as they stand, and plays on from position; when that sound cannot be read,
    /// with the sound orElse names instead.
    base::Status rebuild(const sound::PlayPosition &position,
                         const std::optional<std::string> &orElse = std::nullopt);
    /// The same, carrying the play position over.
    base::Status rebuildHere();
    base::Status enterWaiting();
    base::Status checkChosenOutput();
    /// A sound file of the user's that setup could not read: the choice and the scene go back to
    /// what played.
    base::Status refuseSound(const base::Error &error);
    void startWatch();
    base::Status release();
    /// A new choice answers the warning of the one before.
    void clearWarning();

    Services services_;
    State state_ = State::NotBuilt;
    std::unique_ptr<sound::Scene> scene_;
    std::unique_ptr<OutputWatch> watch_;
    sound::OutputChoice output_;
    std::string sound_;
    /// What the scene was built with besides the output; meaningful unless NotBuilt.
    std::string builtSound_;
    sound::QualityOptions builtQuality_;
    bool playing_ = false;
    bool initialising_ = false;
    bool closed_ = false;
    std::optional<Warning> warning_;
};

} // namespace life
