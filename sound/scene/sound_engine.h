// The sound levels as the program reaches them: one engine, and the scenes it makes. Both are
// interfaces whole in this header: the program loads the levels' module the first time it needs
// sound and does not link it, so it knows their objects by these declarations alone (their type
// information too). A new sound call is a line here and its implementation in the module.
#pragma once

#include "output_events.h"
#include "scene_report.h"
#include "scene_settings.h"
#include "status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound {

/// The window's sound scene: its audio objects, how they are built, played, moved and released.
/// A new scene holds nothing; every call but the setup's does nothing while the object it needs
/// is missing.
class Scene
{
public:
    virtual ~Scene() = default;
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    /// Setup's first half: opens the output (making the root when the scene has none), asks for
    /// the HRTF data set and loads the settings' sound file once, to tell its format.
    virtual base::Result<LoadedSound> LoadSound(const SceneSettings &settings,
                                                const RootMaker &makeRoot)
            = 0;
    /// Setup's second half, after LoadSound on the same file: loads the buffer that is kept at
    /// the settings' quality and builds the listener and the source from every bar, just as
    /// each live control below passes it. The output and the file are those LoadSound used.
    virtual base::Status CompleteSetup(const SceneSettings &settings) = 0;

    /// Playback: each does nothing while the scene has no source buffer.
    virtual base::Status BeginPlay() = 0;
    virtual base::Status StopPlay() = 0;
    /// Stops the sound and empties the source buffer, the device and the root, in that order.
    /// The 3D buffer and the listener still hold what they use until the scene is released.
    /// After the output was lost there is nothing to stop: it only empties them.
    virtual base::Status Shutdown() = 0;
    /// Shuts the scene down as Shutdown does, then drops every handle, dependants first, so that
    /// each object goes with its last reference; the handles go however the shutdown ends, and
    /// its outcome is returned. The scene is new again afterwards.
    virtual base::Status Release() = 0;

    /// Live controls. Puts the source at the angle, the full distance and the elevation and aims
    /// its cone at the listener.
    virtual base::Status MoveSource(std::int16_t angleDegrees, std::int16_t distanceMetres,
                                    std::int16_t elevationDegrees)
            = 0;
    virtual base::Status SetSourceVelocity(std::int16_t tenthsX, std::int16_t tenthsY,
                                           std::int16_t tenthsZ)
            = 0;
    virtual base::Status SetDopplerFactor(std::int16_t factor) = 0;
    virtual base::Status SetRolloffFactor(std::int16_t factor) = 0;
    virtual base::Status SetVolume(std::int16_t hundredthsOfDb) = 0;

    /// True once the scene's device has lost its output; it takes a look at the device's mixing
    /// clock, as every call on the device does, and is meant to be asked about once a second.
    virtual bool LookForLoss() = 0;
    /// The play position now: at the start and silent while there is no source buffer.
    virtual base::Result<PlayPosition> ReadPlayPosition() const = 0;
    /// Puts a scene just built at that position, and plays it on if it played.
    virtual base::Status ResumePlay(const PlayPosition &position) = 0;
    /// What the engine does with the scene: its output, HRTF, resampler and whether it plays.
    virtual base::Result<SceneReport> Report() const = 0;

protected:
    Scene() = default;
};

/// The engine: what it offers, and new scenes.
class Engine
{
public:
    virtual ~Engine() = default;
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    /// The output devices the engine can open, by the names it opens them by, its default first.
    virtual base::Result<std::vector<std::string>> ListOutputDevices() = 0;
    /// Whether the output device of that name is still offered; the default ("") always is.
    virtual base::Result<bool> OutputOffered(const std::string &name) = 0;
    /// The HRTF data sets the engine offers, in its order (its default first); the sets made
    /// from SOFA files, which go by their files, left out.
    virtual base::Result<std::vector<std::string>> ListHrtfDataSets() = 0;
    /// Makes the data set a SOFA file gives at a mixing rate, ahead of a device that asks for it
    /// by the file (OutputChoice::hrtf); at once when it was made before. It may take a while:
    /// a caller on the window's thread calls it from another. Kind BadFile, with the reason, for
    /// a file that cannot be made into a set.
    virtual base::Status MakeHrtfDataSet(const std::string &sofaPath, int sampleRate) = 0;
    /// Starts listening to the system's output changes; null where the engine tells none.
    virtual base::Result<std::unique_ptr<OutputEvents>> StartOutputEvents() = 0;
    /// Whether a sound file looks playable from its header (kind BadFile with the reason if not).
    virtual base::Status ExamineSoundFile(const std::string &path) = 0;
    /// The file name extensions of the sound files the engine reads ("wav", "flac", ...).
    virtual std::vector<std::string> ReadableSoundExtensions() = 0;
    /// A scene with nothing in it yet.
    virtual std::unique_ptr<Scene> NewScene() = 0;

protected:
    Engine() = default;
};

} // namespace sound

/// The one function the sound levels' module exports: its engine, made on the first call and
/// kept until the program ends. Its name carries the program's version, so a program never takes
/// another version's engine (an upgrade while it runs): the lookup fails with the name instead.
#define VIRELDA_SOUND_ENGINE_FUNCTION VIRELDA_SOUND_ENGINE_NAME(VIRELDA_SOUND_ABI)
#define VIRELDA_SOUND_ENGINE_NAME(abi) VIRELDA_SOUND_ENGINE_JOIN(abi)
#define VIRELDA_SOUND_ENGINE_JOIN(abi) virelda_sound_engine_##abi
#define VIRELDA_SOUND_ENGINE_STRING(abi) VIRELDA_SOUND_ENGINE_QUOTE(abi)
#define VIRELDA_SOUND_ENGINE_QUOTE(abi) "virelda_sound_engine_" #abi

extern "C" sound::Engine *VIRELDA_SOUND_ENGINE_FUNCTION();
