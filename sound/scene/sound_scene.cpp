// Building, playing, moving and releasing the window's sound scene.
#include "sound_scene.h"

namespace sound {

namespace {

// Orientation of the listener: facing +Z with +Y up.
constexpr float kFront[3] = { 0, 0, 1 };
constexpr float kTop[3] = { 0, 1, 0 };
// The listener stays where the engine puts it, at the origin: nothing moves it.
constexpr float kListenerX = 0;
constexpr float kListenerY = 0;
constexpr float kListenerZ = 0;

// The source's cone: full level only straight down its axis, -5 dB outside 70 degrees.
constexpr std::int32_t kConeInside = 0;
constexpr std::int32_t kConeOutside = 70;
// In hundredths of a decibel, as are the other volumes here.
constexpr std::int32_t kConeOutsideVolume = -500;

/// Aims the source's cone from where it stands at the listener.
base::Status AimConeAtListener(SoundScene &scene, const base::SpacePosition &place)
{
    // The direction is listener minus source, and is not normalised: a source at (3, 0, 4) gets
    // (-3, 0, -4).
    const float towardsX = kListenerX - place.x;
    const float towardsY = kListenerY - place.y;
    const float towardsZ = kListenerZ - place.z;
    // The handle is not tested here, so callers must make sure the 3D buffer exists: CompleteSetup
    // has just stored it, and MoveSource returns early without it.
    return scene.Source3D()->SetConeOrientation(towardsX, towardsY, towardsZ, DS3D_IMMEDIATE);
}

} // namespace

// Changes the scene step by step and returns at the first failure, so handles stored before that
// point stay. If the file cannot be loaded, for instance, the scene has a new device but no source
// buffer.
base::Result<LoadedSound> LoadSound(SoundScene &scene, const SceneSettings &settings,
                                    const RootMaker &makeRoot)
{
    DSBUFFERDESC sourceDesc;

    // The root is kept across repeated loads, so makeRoot is consulted only the first time or
    // after a shutdown has emptied the handle.
    if (!scene.audioRoot_) {
        scene.audioRoot_ = makeRoot ? makeRoot() : DirectX8::Create();
        if (!scene.audioRoot_)
            return base::Error { "DirectX8", "the audio root object could not be created" };
    }

    // The default output, or the one the user chose by name.
    const OutputChoice &output = settings.output;
    auto created = scene.audioRoot_->DirectSoundCreate(output.device);
    if (!created)
        return created.error();
    scene.soundDevice_ = created.value();
    DirectSound8 &device = *scene.soundDevice_;
    if (auto status = device.ChooseHrtfDataSet(output.hrtf); !status)
        return status.error();

    if (auto status = device.SetCooperativeLevel(settings.windowHandle, DSSCL_PRIORITY); !status)
        return status.error();

    // A repeated setup must stop the old sound explicitly: the scene's 3D buffer may still keep it
    // alive, so dropping this handle alone need not silence it.
    if (scene.sourceBuffer_) {
        if (auto status = scene.sourceBuffer_->Stop(); !status)
            return status.error();
    }
    scene.sourceBuffer_.reset();

    // The first load tells the file's format; the second makes the buffer that is kept.
    sourceDesc.flags = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    auto firstLoad = device.CreateSoundBufferFromFile(settings.soundFile, sourceDesc);
    if (!firstLoad)
        return firstLoad.error();
    // Held only until CompleteSetup replaces it. Until then, Source3D and Listener3D are empty on
    // a first setup, or still those of the previous one.
    scene.sourceBuffer_ = firstLoad.value();
    // The load wrote the file's format back into sourceDesc, so a stereo file gives 2 here.
    return LoadedSound { sourceDesc.format.channels };
}

// Returns at the first failure without undoing earlier steps, so the scene can be left with a
// source buffer but no listener. ReleaseScene copes with any such mix.
base::Status CompleteSetup(SoundScene &scene, const SceneSettings &now)
{
    DSBUFFERDESC sourceDesc;
    DSBUFFERDESC primaryDesc;
    // The device comes from LoadSound and is emptied again by Shutdown, so calling this out of
    // order ends in an error rather than a null dereference.
    if (!scene.soundDevice_)
        return base::Error { "CompleteSetup", "the sound was not loaded" };
    const std::shared_ptr<DirectSound8> device = scene.soundDevice_;

    sourceDesc.flags = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    // Quality enters only through the descriptor, and no live control changes it later, so a new
    // choice needs another setup. With high selected this is DS3DALG_HRTF_FULL; with nothing
    // selected it is an empty name.
    sourceDesc.algorithm3D = AlgorithmName(now.quality);
    auto secondLoad = device->CreateSoundBufferFromFile(now.soundFile, sourceDesc);
    if (!secondLoad)
        return secondLoad.status();
    scene.sourceBuffer_ = secondLoad.value();
    const std::shared_ptr<DirectSoundSecondaryBuffer8> buffer = scene.sourceBuffer_;

    auto source3D = buffer->GetDirectSound3DBuffer();
    if (!source3D)
        return source3D.status();
    scene.source3D_ = source3D.value();

    // The primary buffer is needed only to reach the listener. The scene stores the listener and
    // not the buffer.
    primaryDesc.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    auto primary = device->CreatePrimarySoundBuffer(primaryDesc);
    if (!primary)
        return primary.status();
    auto listener = primary.value()->GetDirectSound3DListener();
    if (!listener)
        return listener.status();
    // Must be stored before the Doppler and rolloff calls at the end: with an empty handle they do
    // nothing and still return Ok, so the settings would be lost silently.
    scene.listener3D_ = listener.value();

    // DS3D_IMMEDIATE applies each 3D setting at once; a deferred one would wait for a separate
    // commit.
    if (auto status = listener.value()->SetOrientation(kFront[0], kFront[1], kFront[2], kTop[0],
                                                       kTop[1], kTop[2], DS3D_IMMEDIATE);
        !status)
        return status;

    DirectSound3DBuffer8 &source = *source3D.value();
    if (auto status = source.SetConeAngles(kConeInside, kConeOutside, DS3D_IMMEDIATE); !status)
        return status;
    if (auto status = source.SetConeOutsideVolume(kConeOutsideVolume, DS3D_IMMEDIATE); !status)
        return status;

    // Worked out once and used for both the position and the cone, so the two cannot disagree.
    const base::SpacePosition place
            = base::PlaceSourceInSpace(now.angle, now.distance, now.elevation);
    if (auto status = source.SetPosition(place.x, place.y, place.z, DS3D_IMMEDIATE); !status)
        return status;

    if (auto status = buffer->SetVolume(now.volume); !status)
        return status;

    // The rest of the controls reach the new scene through the same calls as their changes
    // do, so what is heard matches what the window shows from the start.
    if (auto status = AimConeAtListener(scene, place); !status)
        return status;
    if (auto status = SetSourceVelocity(scene, now.velocityX, now.velocityY, now.velocityZ);
        !status)
        return status;
    if (auto status = SetDopplerFactor(scene, now.doppler); !status)
        return status;
    return SetRolloffFactor(scene, now.rolloff);
}

// The channel count from the first half is dropped, so a caller that wants to warn about it must
// run the halves itself.
base::Status InitialiseDirectSound(SoundScene &scene, const SceneSettings &settings,
                                   const RootMaker &makeRoot)
{
    if (auto loaded = LoadSound(scene, settings, makeRoot); !loaded)
        return loaded.error();
    return CompleteSetup(scene, settings);
}

base::Status BeginPlay(SoundScene &scene)
{
    if (!scene.SourceBuffer())
        return base::Status::Ok();
    // Looping restarts the buffer at its end, so the sound goes on until something stops it.
    return scene.SourceBuffer()->Play(DSBPLAY_LOOPING);
}

base::Status StopPlay(SoundScene &scene)
{
    if (!scene.SourceBuffer())
        return base::Status::Ok();
    if (auto status = scene.SourceBuffer()->Stop(); !status)
        return status;
    // Stopping leaves the play cursor where it was, so it is rewound for the next BeginPlay to
    // start from the beginning.
    return scene.SourceBuffer()->SetCurrentPosition(0);
}

base::Status Shutdown(SoundScene &scene)
{
    if (!scene.sourceBuffer_)
        return base::Status::Ok();
    // A lost output plays nothing: there is no sound to stop, only objects to release.
    if (!LookForLoss(scene)) {
        // A failed stop returns before any handle is dropped, so the scene stays whole and
        // shutdown can be tried again.
        if (auto status = scene.sourceBuffer_->Stop(); !status)
            return status;
    }
    // The 3D buffer and the listener keep what they use alive until the scene itself goes.
    scene.sourceBuffer_.reset();
    scene.soundDevice_.reset();
    scene.audioRoot_.reset();
    return base::Status::Ok();
}

base::Status ReleaseScene(SoundScene &scene)
{
    // Dropped on the way out, so that a failed (or throwing) shutdown still lets them go.
    struct DropHandles
    {
        SoundScene &scene;
        // Runs after Shutdown's result has been taken, so the outcome is still returned. It also
        // clears what Shutdown leaves when it returns early, such as the device of a scene whose
        // file never loaded. Resetting an empty handle does nothing.
        ~DropHandles()
        {
            scene.listener3D_.reset();
            scene.source3D_.reset();
            scene.sourceBuffer_.reset();
            scene.soundDevice_.reset();
            scene.audioRoot_.reset();
        }
    } drop { scene };
    return Shutdown(scene);
}

base::Status MoveSource(SoundScene &scene, std::int16_t angleDegrees, std::int16_t distanceMetres,
                        std::int16_t elevationDegrees)
{
    if (!scene.Source3D())
        return base::Status::Ok();
    const base::SpacePosition place
            = base::PlaceSourceInSpace(angleDegrees, distanceMetres, elevationDegrees);
    if (auto status = scene.Source3D()->SetPosition(place.x, place.y, place.z, DS3D_IMMEDIATE);
        !status)
        return status;
    // The cone has to be aimed again after every move. Otherwise it would keep its old direction,
    // and the listener could fall outside it and hear the source up to 5 dB quieter.
    return AimConeAtListener(scene, place);
}

base::Status SetSourceVelocity(SoundScene &scene, std::int16_t tenthsX, std::int16_t tenthsY,
                               std::int16_t tenthsZ)
{
    if (!scene.Source3D())
        return base::Status::Ok();
    // Dividing by 10.0 rather than 10 keeps the fraction: 15 tenths becomes 1.5 metres per second,
    // where integer division would give 1.
    return scene.Source3D()->SetVelocity(static_cast<float>(tenthsX / 10.0),
                                         static_cast<float>(tenthsY / 10.0),
                                         static_cast<float>(tenthsZ / 10.0), DS3D_IMMEDIATE);
}

base::Status SetDopplerFactor(SoundScene &scene, std::int16_t factor)
{
    if (!scene.Listener3D())
        return base::Status::Ok();
    return scene.Listener3D()->SetDopplerFactor(static_cast<float>(factor), DS3D_IMMEDIATE);
}

base::Status SetRolloffFactor(SoundScene &scene, std::int16_t factor)
{
    if (!scene.Listener3D())
        return base::Status::Ok();
    return scene.Listener3D()->SetRolloffFactor(static_cast<float>(factor), DS3D_IMMEDIATE);
}

base::Status SetVolume(SoundScene &scene, std::int16_t hundredthsOfDb)
{
    if (!scene.SourceBuffer())
        return base::Status::Ok();
    // Zero is full level and negative values attenuate, so -600 is 6 dB down. DirectSound's lowest
    // volume, -10000, fits the 16-bit parameter.
    return scene.SourceBuffer()->SetVolume(hundredthsOfDb);
}

bool LookForLoss(SoundScene &scene)
{
    // A scene without a device counts as not lost, so Shutdown then takes its normal path and
    // stops the buffer.
    return scene.SoundDevice() && scene.SoundDevice()->LookForLoss();
}

base::Result<PlayPosition> ReadPlayPosition(const SoundScene &scene)
{
    PlayPosition position;
    if (!scene.SourceBuffer())
        return position;
    auto playing = scene.SourceBuffer()->IsPlaying();
    if (!playing)
        return playing.error();
    auto bytes = scene.SourceBuffer()->GetCurrentPosition();
    if (!bytes)
        return bytes.error();
    // Filled in only after both queries succeed, so a caller gets a complete position or an error.
    position.playing = playing.value();
    position.bytes = bytes.value();
    return position;
}

base::Status ResumePlay(SoundScene &scene, const PlayPosition &position)
{
    if (!scene.SourceBuffer())
        return base::Status::Ok();
    // The cursor is set before playing, so no sound is heard from the start of the file first. The
    // offset suits only the same file format: in 16-bit stereo at 44100 Hz, 176400 bytes is one
    // second.
    if (auto status = scene.SourceBuffer()->SetCurrentPosition(position.bytes); !status)
        return status;
    // A scene that was silent still had its cursor moved, so a later BeginPlay carries on from
    // there.
    return position.playing ? scene.SourceBuffer()->Play(DSBPLAY_LOOPING) : base::Status::Ok();
}

base::Result<SceneReport> ReportScene(const SoundScene &scene)
{
    SceneReport report;
    // An unbuilt scene is a normal answer, not an error: the report goes back with built still
    // false.
    if (!scene.SourceBuffer() || !scene.SoundDevice())
        return report;
    report.built = true;
    // From here on a failed query returns its error in place of the report, so a partly filled one
    // never reaches the caller.
    auto device = scene.SoundDevice()->GetDeviceReport();
    if (!device)
        return device.error();
    report.device = device.value();
    auto playing = scene.SourceBuffer()->IsPlaying();
    if (!playing)
        return playing.error();
    report.playing = playing.value();
    auto resampler = scene.SourceBuffer()->GetResamplerName();
    if (!resampler)
        return resampler.error();
    report.resampler = resampler.value();
    report.algorithm3D = scene.SourceBuffer()->Algorithm3D();
    return report;
}

} // namespace sound
