// The window's sound scene: its audio objects, how they are built, played, moved and released.
#pragma once

#include "audio_platform.h"
#include "output_choice.h"
#include "placement.h"
#include "scene_report.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sound {

/// Which quality option buttons are selected.
struct QualityOptions
{
    bool low = false;
    bool medium = false;
    bool high = false;
};

/// The 3D algorithm name for the selected option ("" when none is selected).
inline std::string AlgorithmName(const QualityOptions &options)
{
    // Three separate tests, as the option group allows exactly one: the last selected wins.
    std::string name;
    if (options.low)
        name = DS3DALG_NO_VIRTUALIZATION;
    if (options.medium)
        name = DS3DALG_HRTF_LIGHT;
    if (options.high)
        name = DS3DALG_HRTF_FULL;
    return name;
}

/// What setup takes from the window: its controls as they stand when read, and where the
/// sound comes from and goes to.
struct SceneSettings
{
    std::uintptr_t windowHandle = 0;
    /// The output device and HRTF data set to ask for; the defaults unless chosen.
    OutputChoice output;
    /// The full path of the sound file to load.
    std::string soundFile;
    QualityOptions quality;
    std::int16_t angle = 0;
    std::int16_t distance = 0;
    /// Degrees above (positive) or below the horizontal plane.
    std::int16_t elevation = 0;
    std::int16_t volume = 0;
    /// The velocity bars, in tenths of a metre per second.
    std::int16_t velocityX = 0;
    std::int16_t velocityY = 0;
    std::int16_t velocityZ = 0;
    std::int16_t doppler = 0;
    std::int16_t rolloff = 0;
};

/// Makes the root object when the scene has none; a test's maker opens a loopback device. An
/// empty maker opens the default output.
using RootMaker = std::function<std::shared_ptr<DirectX8>()>;

/// What the first load tells of the sound file, for the window to decide on (the mono
/// warning) before setup goes on.
struct LoadedSound
{
    std::int16_t channels = 0;
};

/// The audio state of the main window. A handle is present when it refers to an object. The
/// scene's own functions below build, change and release it; everyone else reads.
class SoundScene
{
public:
    const std::shared_ptr<DirectX8> &AudioRoot() const { return audioRoot_; }
    const std::shared_ptr<DirectSound8> &SoundDevice() const { return soundDevice_; }
    const std::shared_ptr<DirectSoundSecondaryBuffer8> &SourceBuffer() const
    {
        return sourceBuffer_;
    }
    const std::shared_ptr<DirectSound3DBuffer8> &Source3D() const { return source3D_; }
    const std::shared_ptr<DirectSound3DListener8> &Listener3D() const { return listener3D_; }

private:
    // The functions that set its handles.
    friend base::Result<LoadedSound> LoadSound(SoundScene &scene, const SceneSettings &settings,
                                               const RootMaker &makeRoot);
    friend base::Status CompleteSetup(SoundScene &scene, const SceneSettings &settings);
    friend base::Status Shutdown(SoundScene &scene);
    friend base::Status ReleaseScene(SoundScene &scene);

    std::shared_ptr<DirectX8> audioRoot_;
    std::shared_ptr<DirectSound8> soundDevice_;
    std::shared_ptr<DirectSoundSecondaryBuffer8> sourceBuffer_;
    std::shared_ptr<DirectSound3DBuffer8> source3D_;
    std::shared_ptr<DirectSound3DListener8> listener3D_;
};

/// Setup's first half: opens the output (making the root when the scene has none), asks for
/// the HRTF data set and loads the settings' sound file once, to tell its format.
base::Result<LoadedSound> LoadSound(SoundScene &scene, const SceneSettings &settings,
                                    const RootMaker &makeRoot);
/// Setup's second half, after LoadSound on the same file: loads the buffer that is kept at
/// the settings' quality and builds the listener and the source from every bar, just as each
/// live control below passes it. The output and the file are those LoadSound used.
base::Status CompleteSetup(SoundScene &scene, const SceneSettings &settings);
/// Both halves with the same settings: the whole setup, for a caller with nothing to decide
/// between them.
base::Status InitialiseDirectSound(SoundScene &scene, const SceneSettings &settings,
                                   const RootMaker &makeRoot);

/// Playback: each does nothing while the scene has no source buffer.
base::Status BeginPlay(SoundScene &scene);
base::Status StopPlay(SoundScene &scene);
/// Stops the sound and empties the source buffer, the device and the root, in that order.
/// The 3D buffer and the listener still hold what they use until the scene itself goes.
/// After the output was lost there is nothing to stop: it only empties them.
base::Status Shutdown(SoundScene &scene);
/// Releases the whole scene: shuts it down as Shutdown does, then drops every handle,
/// dependants first, so that each object goes with its last reference. The handles are
/// dropped however the shutdown ends; its outcome is returned.
base::Status ReleaseScene(SoundScene &scene);

/// Live controls: each does nothing while the handle it needs is empty.
/// Puts the source at the angle, the full distance and the elevation (PlaceSourceInSpace) and
/// aims its cone at the listener.
base::Status MoveSource(SoundScene &scene, std::int16_t angleDegrees, std::int16_t distanceMetres,
                        std::int16_t elevationDegrees);
base::Status SetSourceVelocity(SoundScene &scene, std::int16_t tenthsX, std::int16_t tenthsY,
                               std::int16_t tenthsZ);
base::Status SetDopplerFactor(SoundScene &scene, std::int16_t factor);
base::Status SetRolloffFactor(SoundScene &scene, std::int16_t factor);
base::Status SetVolume(SoundScene &scene, std::int16_t hundredthsOfDb);

/// True once the scene's device has lost its output; it takes a look at the device's mixing
/// clock, as every call on the device does, and is meant to be asked about once a second.
bool LookForLoss(SoundScene &scene);

/// Where the looping sound stands and whether it plays: what a scene built again on another
/// output carries on from.
struct PlayPosition
{
    bool playing = false;
    /// The play cursor, in bytes of the file's own format.
    std::int32_t bytes = 0;
};

/// The scene's play position now: at the start and silent while it has no source buffer.
base::Result<PlayPosition> ReadPlayPosition(const SoundScene &scene);
/// Puts a scene just built at that position, and plays it on if it played.
base::Status ResumePlay(SoundScene &scene, const PlayPosition &position);

/// What the engine does with the scene: its output, HRTF, resampler and whether it plays.
base::Result<SceneReport> ReportScene(const SoundScene &scene);

} // namespace sound
