// The sound scene of the levels below: the audio objects of one window's scene.
#pragma once

#include "audio_platform.h"
#include "sound_engine.h"

#include <memory>

namespace sound {

/// The audio state of the main window. A handle is present when it refers to an object. The
/// scene's own functions build, change and release it; everyone else reads.
class SoundScene final : public Scene
{
public:
    SoundScene() = default;

    const std::shared_ptr<DirectX8> &AudioRoot() const { return audioRoot_; }
    const std::shared_ptr<DirectSound8> &SoundDevice() const { return soundDevice_; }
    const std::shared_ptr<DirectSoundSecondaryBuffer8> &SourceBuffer() const
    {
        return sourceBuffer_;
    }
    const std::shared_ptr<DirectSound3DBuffer8> &Source3D() const { return source3D_; }
    const std::shared_ptr<DirectSound3DListener8> &Listener3D() const { return listener3D_; }

    base::Result<LoadedSound> LoadSound(const SceneSettings &settings,
                                        const RootMaker &makeRoot) override;
    base::Status CompleteSetup(const SceneSettings &settings) override;
    base::Status BeginPlay() override;
    base::Status StopPlay() override;
    base::Status Shutdown() override;
    base::Status Release() override;
    base::Status MoveSource(std::int16_t angleDegrees, std::int16_t distanceMetres,
                            std::int16_t elevationDegrees) override;
    base::Status SetSourceVelocity(std::int16_t tenthsX, std::int16_t tenthsY,
                                   std::int16_t tenthsZ) override;
    base::Status SetDopplerFactor(std::int16_t factor) override;
    base::Status SetRolloffFactor(std::int16_t factor) override;
    base::Status SetVolume(std::int16_t hundredthsOfDb) override;
    bool LookForLoss() override;
    base::Result<PlayPosition> ReadPlayPosition() const override;
    base::Status ResumePlay(const PlayPosition &position) override;
    base::Result<SceneReport> Report() const override;

private:
    /// Aims the source's cone from where it stands at the listener.
    base::Status aimConeAtListener(float x, float y, float z);

    std::shared_ptr<DirectX8> audioRoot_;
    std::shared_ptr<DirectSound8> soundDevice_;
    std::shared_ptr<DirectSoundSecondaryBuffer8> sourceBuffer_;
    std::shared_ptr<DirectSound3DBuffer8> source3D_;
    std::shared_ptr<DirectSound3DListener8> listener3D_;
};

/// Both halves of setup with the same settings: the whole of it, for a caller with nothing to
/// decide between them.
inline base::Status InitialiseDirectSound(Scene &scene, const SceneSettings &settings,
                                          const RootMaker &makeRoot)
{
    if (auto loaded = scene.LoadSound(settings, makeRoot); !loaded)
        return loaded.error();
    return scene.CompleteSetup(settings);
}

} // namespace sound
