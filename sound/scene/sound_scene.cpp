// Building, playing, moving and releasing the window's sound scene.
#include "sound_scene.h"

#include "placement.h"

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

} // namespace

base::Status SoundScene::aimConeAtListener(float x, float y, float z)
{
    const float towardsX = kListenerX - x;
    const float towardsY = kListenerY - y;
    const float towardsZ = kListenerZ - z;
    return source3D_->SetConeOrientation(towardsX, towardsY, towardsZ, DS3D_IMMEDIATE);
}

base::Result<LoadedSound> SoundScene::LoadSound(const SceneSettings &settings,
                                                const RootMaker &makeRoot)
{
    DSBUFFERDESC sourceDesc;

    if (!audioRoot_) {
        audioRoot_ = makeRoot ? makeRoot() : DirectX8::Create();
        if (!audioRoot_)
            return base::Error { "DirectX8", "the audio root object could not be created" };
    }

    // The default output, or the one the user chose by name, opened rendering as the quality
    // asks: the second load then needs no reset of it. A data set of the user's choice is
    // chosen once the device is open, and HRTF follows with it at the second load.
    const OutputChoice &output = settings.output;
    auto created = audioRoot_->DirectSoundCreate(
            output.device, output.hrtf.empty() ? AlgorithmName(settings.quality) : std::string());
    if (!created)
        return created.error();
    soundDevice_ = created.value();
    DirectSound8 &device = *soundDevice_;
    if (auto status = device.ChooseHrtfDataSet(output.hrtf); !status)
        return status.error();

    if (auto status = device.SetCooperativeLevel(settings.windowHandle, DSSCL_PRIORITY); !status)
        return status.error();

    if (sourceBuffer_) {
        if (auto status = sourceBuffer_->Stop(); !status)
            return status.error();
    }
    sourceBuffer_.reset();

    // The first load tells the file's format; the second makes the buffer that is kept.
    sourceDesc.flags = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    auto firstLoad = device.CreateSoundBufferFromFile(settings.soundFile, sourceDesc);
    if (!firstLoad)
        return firstLoad.error();
    sourceBuffer_ = firstLoad.value();
    return LoadedSound { sourceDesc.format.channels };
}

base::Status SoundScene::CompleteSetup(const SceneSettings &now)
{
    DSBUFFERDESC sourceDesc;
    DSBUFFERDESC primaryDesc;
    if (!soundDevice_)
        return base::Error { "CompleteSetup", "the sound was not loaded" };
    const std::shared_ptr<DirectSound8> device = soundDevice_;

    sourceDesc.flags = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    sourceDesc.algorithm3D = AlgorithmName(now.quality);
    auto secondLoad = device->CreateSoundBufferFromFile(now.soundFile, sourceDesc);
    if (!secondLoad)
        return secondLoad.status();
    sourceBuffer_ = secondLoad.value();
    const std::shared_ptr<DirectSoundSecondaryBuffer8> buffer = sourceBuffer_;

    auto source3D = buffer->GetDirectSound3DBuffer();
    if (!source3D)
        return source3D.status();
    source3D_ = source3D.value();

    primaryDesc.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    auto primary = device->CreatePrimarySoundBuffer(primaryDesc);
    if (!primary)
        return primary.status();
    auto listener = primary.value()->GetDirectSound3DListener();
    if (!listener)
        return listener.status();
    listener3D_ = listener.value();

    if (auto status = listener.value()->SetOrientation(kFront[0], kFront[1], kFront[2], kTop[0],
                                                       kTop[1], kTop[2], DS3D_IMMEDIATE);
        !status)
        return status;

    DirectSound3DBuffer8 &source = *source3D.value();
    if (auto status = source.SetConeAngles(kConeInside, kConeOutside, DS3D_IMMEDIATE); !status)
        return status;
    if (auto status = source.SetConeOutsideVolume(kConeOutsideVolume, DS3D_IMMEDIATE); !status)
        return status;

    const base::SpacePosition place
            = base::PlaceSourceInSpace(now.angle, now.distance, now.elevation);
    if (auto status = source.SetPosition(place.x, place.y, place.z, DS3D_IMMEDIATE); !status)
        return status;

    if (auto status = buffer->SetVolume(now.volume); !status)
        return status;

    // The rest of the controls reach the new scene through the same calls as their changes
    // do, so what is heard matches what the window shows from the start.
    if (auto status = aimConeAtListener(place.x, place.y, place.z); !status)
        return status;
    if (auto status = SetSourceVelocity(now.velocityX, now.velocityY, now.velocityZ); !status)
        return status;
    if (auto status = SetDopplerFactor(now.doppler); !status)
        return status;
    return SetRolloffFactor(now.rolloff);
}

base::Status SoundScene::BeginPlay()
{
    if (!sourceBuffer_)
        return base::Status::Ok();
    return sourceBuffer_->Play(DSBPLAY_LOOPING);
}

base::Status SoundScene::StopPlay()
{
    if (!sourceBuffer_)
        return base::Status::Ok();
    if (auto status = sourceBuffer_->Stop(); !status)
        return status;
    return sourceBuffer_->SetCurrentPosition(0);
}

base::Status SoundScene::Shutdown()
{
    if (!sourceBuffer_)
        return base::Status::Ok();
    // A lost output plays nothing: there is no sound to stop, only objects to release.
    if (!LookForLoss()) {
        if (auto status = sourceBuffer_->Stop(); !status)
            return status;
    }
    // The 3D buffer and the listener keep what they use alive until the scene itself goes.
    sourceBuffer_.reset();
    soundDevice_.reset();
    audioRoot_.reset();
    return base::Status::Ok();
}

base::Status SoundScene::Release()
{
    // Dropped on the way out, so that a failed (or throwing) shutdown still lets them go.
    struct DropHandles
    {
        SoundScene &scene;
        ~DropHandles()
        {
            scene.listener3D_.reset();
            scene.source3D_.reset();
            scene.sourceBuffer_.reset();
            scene.soundDevice_.reset();
            scene.audioRoot_.reset();
        }
    } drop { *this };
    return Shutdown();
}

base::Status SoundScene::MoveSource(std::int16_t angleDegrees, std::int16_t distanceMetres,
                                    std::int16_t elevationDegrees)
{
    if (!source3D_)
        return base::Status::Ok();
    const base::SpacePosition place
            = base::PlaceSourceInSpace(angleDegrees, distanceMetres, elevationDegrees);
    if (auto status = source3D_->SetPosition(place.x, place.y, place.z, DS3D_IMMEDIATE); !status)
        return status;
    return aimConeAtListener(place.x, place.y, place.z);
}

base::Status SoundScene::SetSourceVelocity(std::int16_t tenthsX, std::int16_t tenthsY,
                                           std::int16_t tenthsZ)
{
    if (!source3D_)
        return base::Status::Ok();
    return source3D_->SetVelocity(static_cast<float>(tenthsX / 10.0),
                                  static_cast<float>(tenthsY / 10.0),
                                  static_cast<float>(tenthsZ / 10.0), DS3D_IMMEDIATE);
}

base::Status SoundScene::SetDopplerFactor(std::int16_t factor)
{
    if (!listener3D_)
        return base::Status::Ok();
    return listener3D_->SetDopplerFactor(static_cast<float>(factor), DS3D_IMMEDIATE);
}

base::Status SoundScene::SetRolloffFactor(std::int16_t factor)
{
    if (!listener3D_)
        return base::Status::Ok();
    return listener3D_->SetRolloffFactor(static_cast<float>(factor), DS3D_IMMEDIATE);
}

base::Status SoundScene::SetVolume(std::int16_t hundredthsOfDb)
{
    if (!sourceBuffer_)
        return base::Status::Ok();
    return sourceBuffer_->SetVolume(hundredthsOfDb);
}

bool SoundScene::LookForLoss()
{
    return soundDevice_ && soundDevice_->LookForLoss();
}

base::Result<PlayPosition> SoundScene::ReadPlayPosition() const
{
    PlayPosition position;
    if (!sourceBuffer_)
        return position;
    auto playing = sourceBuffer_->IsPlaying();
    if (!playing)
        return playing.error();
    auto bytes = sourceBuffer_->GetCurrentPosition();
    if (!bytes)
        return bytes.error();
    position.playing = playing.value();
    position.bytes = bytes.value();
    return position;
}

base::Status SoundScene::ResumePlay(const PlayPosition &position)
{
    if (!sourceBuffer_)
        return base::Status::Ok();
    if (auto status = sourceBuffer_->SetCurrentPosition(position.bytes); !status)
        return status;
    return position.playing ? sourceBuffer_->Play(DSBPLAY_LOOPING) : base::Status::Ok();
}

base::Result<SceneReport> SoundScene::Report() const
{
    SceneReport report;
    if (!sourceBuffer_ || !soundDevice_)
        return report;
    report.built = true;
    auto device = soundDevice_->GetDeviceReport();
    if (!device)
        return device.error();
    report.device = device.value();
    auto playing = sourceBuffer_->IsPlaying();
    if (!playing)
        return playing.error();
    report.playing = playing.value();
    auto resampler = sourceBuffer_->GetResamplerName();
    if (!resampler)
        return resampler.error();
    report.resampler = resampler.value();
    report.algorithm3D = sourceBuffer_->Algorithm3D();
    return report;
}

} // namespace sound
