// The scene's life: each request of the window, and what each error on the way means.
#include "scene_life.h"

#include "sound_module.h"

#include <algorithm>
#include <utility>

namespace life {

namespace {

bool Has(const std::vector<sound::OutputEvent> &events, sound::OutputEvent event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

} // namespace

SceneLife::SceneLife(Services services) : services_(std::move(services))
{
    if (!services_.engine)
        services_.engine = [] { return sound::LoadEngine(); };
    if (!services_.loadedEngine)
        services_.loadedEngine = [] { return sound::LoadedEngine(); };
    // An engine at hand already makes the scene now, empty as the window's is at its start.
    if (sound::Engine *loaded = services_.loadedEngine())
        scene_ = loaded->NewScene();
}

SceneLife::~SceneLife() = default;

base::Result<sound::Engine *> SceneLife::engine() const
{
    return services_.engine();
}

std::string SceneLife::pathOf(const std::string &soundFile) const
{
    return soundFile.empty() ? services_.ownSound : soundFile;
}

sound::SceneSettings SceneLife::settingsFor(const std::string &soundFile) const
{
    sound::SceneSettings settings = services_.readControls();
    settings.output = output_;
    settings.soundFile = pathOf(soundFile);
    return settings;
}

Decision SceneLife::decide(const base::Error &error, Step step, const std::string &soundFile) const
{
    return Decide(error, { step, state_ == State::Waiting, soundFile.empty() });
}

base::Status SceneLife::settle(const base::Error &error, Step step, const std::string &soundFile)
{
    switch (decide(error, step, soundFile)) {
    case Decision::Wait:
        return enterWaiting();
    case Decision::Refuse:
        warning_ = Warning { error.kind == base::ErrorKind::BadFile ? Warning::Kind::SoundRefused
                                                                    : Warning::Kind::NotDone,
                             error.kind == base::ErrorKind::BadFile ? pathOf(soundFile) : "",
                             error };
        return base::Status::Ok();
    case Decision::UseDefaultOutput:
    case Decision::UseEngineDataSet:
        // Taken in load(), where a scene is built; elsewhere no such error comes.
    case Decision::Fail:
        break;
    }
    return error;
}

base::Status SceneLife::onScene(Step step, const std::function<base::Status(sound::Scene &)> &call)
{
    // Nothing is built before the first Initialise: there is nothing to change.
    if (!scene_ || closed_)
        return base::Status::Ok();
    const base::Status status = call(*scene_);
    return status ? status : settle(status.error(), step, builtSound_);
}

// Initialise

base::Result<sound::LoadedSound> SceneLife::load(sound::SceneSettings &settings, Step step)
{
    const std::string file = settings.soundFile == services_.ownSound ? "" : settings.soundFile;
    // Each fallback clears what could fail the same way again: two at most.
    for (int attempt = 0;; ++attempt) {
        base::Result<sound::LoadedSound> loaded = scene_->LoadSound(settings, services_.makeRoot);
        if (loaded || attempt == 2)
            return loaded;
        const base::Error &error = loaded.error();
        switch (decide(error, step, file)) {
        case Decision::UseDefaultOutput:
            warning_ = Warning { Warning::Kind::OutputGone, settings.output.device, error };
            settings.output.device.clear();
            output_.device.clear();
            break;
        case Decision::UseEngineDataSet:
            warning_ = Warning { Warning::Kind::NotDone, {}, error };
            settings.output.hrtf.clear();
            output_.hrtf.clear();
            break;
        default:
            return loaded;
        }
    }
}

base::Result<bool> SceneLife::Initialise()
{
    if (closed_)
        return false;
    warning_.reset();
    const base::Result<sound::Engine *> found = engine();
    if (!found)
        return found.error();
    if (!scene_)
        scene_ = found.value()->NewScene();
    // A sound of the user's is looked at before the scene is touched: refused, the scene plays on.
    if (!sound_.empty()) {
        if (base::Status examined = found.value()->ExamineSoundFile(sound_); !examined) {
            if (decide(examined.error(), Step::Initialise, sound_) != Decision::Refuse)
                return examined.error();
            const std::string refused = sound_;
            sound_ = state_ == State::NotBuilt ? std::string() : builtSound_;
            warning_ = Warning { Warning::Kind::SoundRefused, refused, examined.error() };
            return false;
        }
    }
    sound::SceneSettings settings = settingsFor(sound_);
    const base::Result<sound::LoadedSound> loaded = load(settings, Step::Initialise);
    if (!loaded) {
        const base::Error &error = loaded.error();
        switch (decide(error, Step::Initialise, sound_)) {
        case Decision::Wait:
            // No output now: the watch goes on trying, and builds the new scene, silent.
            builtSound_ = sound_;
            builtQuality_ = settings.quality;
            playing_ = false;
            if (base::Status waited = enterWaiting(); !waited)
                return waited.error();
            return false;
        case Decision::Refuse:
            if (base::Status refused = refuseSound(error); !refused)
                return refused.error();
            return false;
        default:
            return error;
        }
    }
    // The device and the sound are the new scene's from here on; it is silent until played.
    state_ = State::Built;
    builtSound_ = sound_;
    builtQuality_ = settings.quality;
    playing_ = false;
    initialising_ = true;
    if (loaded.value().channels > 1)
        return true;
    if (base::Status completed = CompleteInitialise(); !completed)
        return completed.error();
    return false;
}

base::Status SceneLife::CompleteInitialise()
{
    if (!initialising_)
        return base::Status::Ok();
    initialising_ = false;
    // The rest is built from the controls as they stand once the warning is gone.
    const sound::SceneSettings now = settingsFor(builtSound_);
    builtQuality_ = now.quality;
    // A control may have found the output lost while the warning was up: the scene went, and
    // the watch builds it when an output is back.
    if (closed_ || state_ != State::Built)
        return base::Status::Ok();
    const base::Status completed = scene_->CompleteSetup(now);
    if (!completed)
        return settle(completed.error(), Step::Initialise, builtSound_);
    startWatch();
    return base::Status::Ok();
}

base::Status SceneLife::refuseSound(const base::Error &error)
{
    const std::string refused = sound_;
    // The choice goes back to the sound that plays (the program's own before any scene).
    sound_ = state_ == State::NotBuilt ? std::string() : builtSound_;
    warning_ = Warning { Warning::Kind::SoundRefused, refused, error };
    // Setup replaced the device before it found the file unreadable: the scene is built again
    // as it was.
    if (state_ == State::Built)
        return rebuild({ playing_, 0 });
    if (state_ == State::NotBuilt)
        return release();
    return base::Status::Ok();
}

// Playback and the live controls

base::Status SceneLife::BeginPlay()
{
    if (closed_)
        return base::Status::Ok();
    // While waiting the sound plays once an output is back.
    if (state_ == State::Waiting) {
        playing_ = true;
        return base::Status::Ok();
    }
    if (base::Status played = onScene(Step::Control, [](sound::Scene &s) { return s.BeginPlay(); });
        !played)
        return played;
    if (state_ == State::Built)
        playing_ = true;
    return base::Status::Ok();
}

base::Status SceneLife::StopPlay()
{
    if (base::Status stopped = onScene(Step::Control, [](sound::Scene &s) { return s.StopPlay(); });
        !stopped)
        return stopped;
    playing_ = false;
    return base::Status::Ok();
}

void SceneLife::clearWarning()
{
    // That the kept choices were not used holds until Initialise: a choice made at the start
    // does not answer it.
    if (warning_ && warning_->kind != Warning::Kind::ChoicesIgnored)
        warning_.reset();
}

base::Status SceneLife::Apply(const std::function<base::Status(sound::Scene &)> &call)
{
    return onScene(Step::Control, call);
}

// Choices

base::Status SceneLife::ChooseOutput(const sound::OutputChoice &choice)
{
    if (closed_ || choice == output_) {
        output_ = choice;
        return base::Status::Ok();
    }
    output_ = choice;
    if (state_ == State::NotBuilt)
        return base::Status::Ok();
    clearWarning();
    // While waiting it is taken up when an output is back.
    if (state_ == State::Waiting)
        return base::Status::Ok();
    return rebuildHere();
}

base::Status SceneLife::ChooseSound(const std::string &file)
{
    const std::string chosen = file == services_.ownSound ? std::string() : file;
    if (closed_ || chosen == sound_)
        return base::Status::Ok();
    // A file of the user's must look playable to be taken; the choice before it stays if not.
    if (!chosen.empty()) {
        const base::Result<sound::Engine *> found = engine();
        const base::Status examined
                = found ? found.value()->ExamineSoundFile(chosen) : found.status();
        if (!examined) {
            if (decide(examined.error(), Step::Ask, chosen) != Decision::Refuse)
                return examined.error();
            warning_ = Warning { examined.error().kind == base::ErrorKind::BadFile
                                         ? Warning::Kind::SoundRefused
                                         : Warning::Kind::NotDone,
                                 chosen, examined.error() };
            return base::Status::Ok();
        }
    }
    clearWarning();
    sound_ = chosen;
    // While the mono warning is up the choice waits for the next Initialise; while waiting for
    // an output it is taken up when one is back.
    if (initialising_ || state_ == State::NotBuilt)
        return base::Status::Ok();
    const std::string played = builtSound_;
    builtSound_ = chosen;
    if (state_ == State::Waiting)
        return base::Status::Ok();
    // A built scene plays the new sound at once, from its start; if the file cannot be read after
    // all, the sound it played plays on.
    return rebuild({ playing_, 0 }, played);
}

// The output's life

base::Status SceneLife::release()
{
    if (!scene_)
        return base::Status::Ok();
    base::Status released = scene_->Release();
    // A lost output has nothing left to stop: letting it go is all there is.
    if (!released && released.error().kind == base::ErrorKind::OutputLost)
        return base::Status::Ok();
    return released;
}

base::Status SceneLife::enterWaiting()
{
    if (base::Status released = release(); !released)
        return released;
    state_ = State::Waiting;
    startWatch();
    return base::Status::Ok();
}

base::Status SceneLife::rebuild(const sound::PlayPosition &position,
                                const std::optional<std::string> &orElse)
{
    if (state_ == State::NotBuilt || closed_)
        return base::Status::Ok();
    // What the scene was built with, the output chosen, and the bars as they stand.
    sound::SceneSettings settings = settingsFor(builtSound_);
    settings.quality = builtQuality_;
    if (base::Status released = release(); !released)
        return released;
    // The user has answered the mono warning once: the scene is built as it was then.
    base::Status built = load(settings, Step::Rebuild).status();
    if (built)
        built = scene_->CompleteSetup(settings);
    if (built)
        built = scene_->ResumePlay(position);
    if (!built) {
        switch (decide(built.error(), Step::Rebuild, builtSound_)) {
        case Decision::Wait:
            return enterWaiting();
        case Decision::Refuse:
            warning_ = Warning { Warning::Kind::SoundRefused, pathOf(builtSound_), built.error() };
            if (orElse && *orElse != builtSound_) {
                sound_ = *orElse;
                builtSound_ = *orElse;
                return rebuild(position);
            }
            // The sound it was built with can no longer be read: there is no scene now.
            sound_.clear();
            builtSound_.clear();
            state_ = State::NotBuilt;
            playing_ = false;
            return release();
        default:
            return built;
        }
    }
    state_ = State::Built;
    playing_ = position.playing;
    startWatch();
    return base::Status::Ok();
}

base::Status SceneLife::rebuildHere()
{
    const base::Result<sound::PlayPosition> position = scene_->ReadPlayPosition();
    if (!position)
        return settle(position.error(), Step::Control, builtSound_);
    return rebuild(position.value());
}

base::Status SceneLife::checkChosenOutput()
{
    if (output_.device.empty())
        return base::Status::Ok();
    const base::Result<sound::Engine *> found = engine();
    const std::string device = output_.device;
    const base::Result<bool> offered
            = found ? found.value()->OutputOffered(device) : base::Result<bool>(found.error());
    // The list may come back readable; the sound plays on meanwhile.
    if (!offered)
        return settle(offered.error(), Step::Ask, builtSound_);
    if (offered.value())
        return base::Status::Ok();
    warning_ = Warning { Warning::Kind::OutputGone, device, {} };
    output_.device.clear();
    return rebuildHere();
}

void SceneLife::startWatch()
{
    if (closed_ || !services_.makeWatch)
        return;
    if (!watch_)
        watch_ = services_.makeWatch();
    if (watch_->Running())
        return;
    // A device that renders into memory has no output to lose or to follow.
    if (state_ == State::Built) {
        const base::Result<sound::SceneReport> report = scene_->Report();
        if (report && report.value().built && report.value().device.loopback)
            return;
    }
    if (const base::Status started = watch_->Start(); !started)
        warning_ = Warning { Warning::Kind::NotDone, {}, started.error() };
}

base::Status SceneLife::Look()
{
    if (closed_ || initialising_ || state_ == State::NotBuilt)
        return base::Status::Ok();
    if (state_ == State::Waiting)
        return rebuild({ playing_, 0 });
    if (scene_->LookForLoss())
        return enterWaiting();
    // Without the engine's events, a look is how a removed output is noticed.
    if (watch_ && !watch_->HearsEvents())
        return checkChosenOutput();
    return base::Status::Ok();
}

base::Status SceneLife::Hear(const std::vector<sound::OutputEvent> &events)
{
    if (closed_ || initialising_ || state_ == State::NotBuilt)
        return base::Status::Ok();
    if (state_ == State::Waiting)
        return rebuild({ playing_, 0 });
    if (output_.device.empty()) {
        // Not every server moves a stream on the default output along with the default.
        if (Has(events, sound::OutputEvent::DefaultChanged))
            return rebuildHere();
        return base::Status::Ok();
    }
    if (Has(events, sound::OutputEvent::Removed))
        return checkChosenOutput();
    return base::Status::Ok();
}

base::Result<sound::SceneReport> SceneLife::Report()
{
    if (!scene_ || state_ != State::Built)
        return sound::SceneReport {};
    base::Result<sound::SceneReport> report = scene_->Report();
    if (report)
        return report;
    if (base::Status settled = settle(report.error(), Step::Control, builtSound_); !settled)
        return settled.error();
    return sound::SceneReport {};
}

void SceneLife::Refused(const base::Error &error)
{
    warning_ = Warning { Warning::Kind::NotDone, {}, error };
}

base::Status SceneLife::Close()
{
    if (closed_)
        return base::Status::Ok();
    closed_ = true;
    if (watch_)
        watch_->Stop();
    if (!scene_)
        return base::Status::Ok();
    base::Status shut = scene_->Shutdown();
    // On the way out a lost output leaves only the scene to let go.
    if (!shut && shut.error().kind == base::ErrorKind::OutputLost)
        return release();
    return shut;
}

base::Status SceneLife::Abandon()
{
    closed_ = true;
    if (watch_)
        watch_->Stop();
    return release();
}

} // namespace life
