// The positional-audio layer: a small object model of rooms, devices, buffers and a listener,
// rendered by OpenAL Soft. Its space is left-handed: +X to the listener's right, +Y up,
// +Z forward, in metres. Every call reports success or failure; nothing here throws.
#pragma once

#include "status.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace sound {

// Cooperative levels.
inline constexpr std::int32_t DSSCL_NORMAL = 1;
inline constexpr std::int32_t DSSCL_PRIORITY = 2;

// Buffer capability flags.
inline constexpr std::int32_t DSBCAPS_PRIMARYBUFFER = 0x01;
inline constexpr std::int32_t DSBCAPS_CTRL3D = 0x10;
inline constexpr std::int32_t DSBCAPS_CTRLVOLUME = 0x80;

inline constexpr std::int32_t DSBPLAY_LOOPING = 1;

/// The apply argument of 3D calls: take effect at once. Deferred settings are not offered.
inline constexpr std::int32_t DS3D_IMMEDIATE = 0;

/// Volumes are in hundredths of a decibel; the layer never amplifies.
inline constexpr std::int32_t DSBVOLUME_MIN = -10000;
inline constexpr std::int32_t DSBVOLUME_MAX = 0;

// 3D algorithm names. The empty name is the default: plain stereo panning.
inline constexpr const char *DS3DALG_NO_VIRTUALIZATION = "DS3DALG_NO_VIRTUALIZATION";
inline constexpr const char *DS3DALG_HRTF_LIGHT = "DS3DALG_HRTF_LIGHT";
inline constexpr const char *DS3DALG_HRTF_FULL = "DS3DALG_HRTF_FULL";

inline constexpr std::int16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::int16_t WAVE_FORMAT_IEEE_FLOAT = 3;

/// The format of a loaded sound file, as the file states it (before any downmix).
struct WAVEFORMATEX
{
    std::int16_t formatTag = 0;
    std::int16_t channels = 0;
    std::int32_t samplesPerSec = 0;
    std::int32_t avgBytesPerSec = 0;
    std::int16_t blockAlign = 0;
    std::int16_t bitsPerSample = 0;
};

/// What a caller asks of a new buffer; loading from a file writes the file's format back.
struct DSBUFFERDESC
{
    std::int32_t flags = 0;
    std::int32_t bufferBytes = 0;
    WAVEFORMATEX format;
    std::string algorithm3D;
};

struct Vector3
{
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vector3 &, const Vector3 &) = default;
};

struct Orientation
{
    Vector3 front;
    Vector3 top;
};

struct ConeAngles
{
    std::int32_t inside = 0;
    std::int32_t outside = 0;
};

/// The OpenAL objects alive in this process, made by this layer.
struct LiveObjects
{
    int devices = 0;
    int contexts = 0;
    int buffers = 0;
    int sources = 0;
    friend bool operator==(const LiveObjects &, const LiveObjects &) = default;
};
LiveObjects CountLiveObjects();

class DirectSound8;
class DirectSoundSecondaryBuffer8;
class DirectSoundPrimaryBuffer8;
class DirectSound3DBuffer8;
class DirectSound3DListener8;
struct DeviceState;
struct SourceState;

/// The root object; it decides what "the default output" is for the devices it creates.
class DirectX8
{
public:
    /// A root whose devices play on the user's default output.
    static std::shared_ptr<DirectX8> Create();
    /// A root whose devices render into memory (stereo float at the given rate), for
    /// measuring what a listener would hear.
    static std::shared_ptr<DirectX8> CreateLoopback(int sampleRate = 48000);

    /// A device on the default output; the only accepted guid is "" (the default).
    Result<std::shared_ptr<DirectSound8>> DirectSoundCreate(const std::string &guid);

    bool IsLoopback() const { return loopbackRate_ != 0; }

private:
    explicit DirectX8(int loopbackRate) : loopbackRate_(loopbackRate) { }
    int loopbackRate_ = 0;
};

/// One output device with its mixing context.
class DirectSound8
{
public:
    explicit DirectSound8(std::shared_ptr<DeviceState> state);

    Status SetCooperativeLevel(std::uintptr_t windowHandle, std::int32_t level);

    /// Loads a sound file into a new buffer and writes the file's format into desc.format.
    /// desc.algorithm3D picks the rendering: "" and DS3DALG_NO_VIRTUALIZATION pan between
    /// the speakers; DS3DALG_HRTF_LIGHT renders through HRTF and pitches with a linear
    /// resampler, DS3DALG_HRTF_FULL with the 23rd order sinc one. HRTF is a property of the
    /// whole device, so the newest buffer sets it for all; where the engine refuses HRTF
    /// the buffer is still made and panned.
    Result<std::shared_ptr<DirectSoundSecondaryBuffer8>>
    CreateSoundBufferFromFile(const std::string &path, DSBUFFERDESC &desc);

    Result<std::shared_ptr<DirectSoundPrimaryBuffer8>>
    CreatePrimarySoundBuffer(const DSBUFFERDESC &desc);

    /// Loopback devices only: mixes the next frames into interleaved stereo floats.
    Status RenderLoopback(std::span<float> interleavedStereo);

    /// The rate the device mixes at; 0 if the engine cannot tell.
    int SampleRate() const;
    /// Whether the engine renders this device through HRTF right now (it may refuse a
    /// request for HRTF: user settings, output format).
    bool HrtfEnabled() const;

    const std::shared_ptr<DeviceState> &state() const { return state_; }

private:
    std::shared_ptr<DeviceState> state_;
};

/// A sound loaded from a file, playable as one positional source.
class DirectSoundSecondaryBuffer8
{
public:
    explicit DirectSoundSecondaryBuffer8(std::shared_ptr<SourceState> state);

    Result<std::shared_ptr<DirectSound3DBuffer8>> GetDirectSound3DBuffer();
    /// Starts or resumes playback; while playing, only the looping flag changes.
    Status Play(std::int32_t flags);
    /// Halts playback and keeps the play cursor where it was.
    Status Stop();
    /// Moves the play cursor, in bytes of the file's own format (frames × block align),
    /// rounded down to a whole frame; it must lie inside the sound.
    Status SetCurrentPosition(std::int32_t bytes);
    Status SetVolume(std::int32_t hundredthsOfDb);

    Result<std::int32_t> GetVolume() const;
    Result<bool> IsPlaying() const;
    Result<std::int32_t> GetCurrentPosition() const;
    /// The 3D algorithm name this buffer was made with.
    const std::string &Algorithm3D() const;
    /// The resampler the engine uses for this buffer, by its OpenAL name.
    Result<std::string> GetResamplerName() const;
    /// The file's own format, as CreateSoundBufferFromFile wrote it.
    const WAVEFORMATEX &Format() const;

    const std::shared_ptr<SourceState> &state() const { return state_; }

private:
    std::shared_ptr<SourceState> state_;
};

/// The device's own output buffer; it exists here only to hand out the listener.
class DirectSoundPrimaryBuffer8
{
public:
    explicit DirectSoundPrimaryBuffer8(std::shared_ptr<DeviceState> state);
    /// flags are those it was made with; only a 3D primary buffer hands out a listener.
    DirectSoundPrimaryBuffer8(std::shared_ptr<DeviceState> state, std::int32_t flags);
    Result<std::shared_ptr<DirectSound3DListener8>> GetDirectSound3DListener();

private:
    std::shared_ptr<DeviceState> state_;
    std::int32_t flags_ = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
};

/// The listener of one device. Its Doppler and rolloff factors apply to every 3D source.
class DirectSound3DListener8
{
public:
    explicit DirectSound3DListener8(std::shared_ptr<DeviceState> state);

    Status SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                          float topZ, std::int32_t apply);
    Status SetDopplerFactor(float factor, std::int32_t apply);
    Status SetRolloffFactor(float factor, std::int32_t apply);

    Result<Orientation> GetOrientation() const;
    Result<float> GetDopplerFactor() const;
    Result<float> GetRolloffFactor() const;

private:
    std::shared_ptr<DeviceState> state_;
};

/// The 3D controls of one secondary buffer.
class DirectSound3DBuffer8
{
public:
    explicit DirectSound3DBuffer8(std::shared_ptr<SourceState> state);

    Status SetConeAngles(std::int32_t insideDegrees, std::int32_t outsideDegrees,
                         std::int32_t apply);
    Status SetConeOutsideVolume(std::int32_t hundredthsOfDb, std::int32_t apply);
    Status SetPosition(float x, float y, float z, std::int32_t apply);
    Status SetVelocity(float x, float y, float z, std::int32_t apply);
    Status SetConeOrientation(float x, float y, float z, std::int32_t apply);

    Result<Vector3> GetPosition() const;
    Result<Vector3> GetVelocity() const;
    Result<Vector3> GetConeOrientation() const;
    Result<ConeAngles> GetConeAngles() const;
    Result<std::int32_t> GetConeOutsideVolume() const;

private:
    std::shared_ptr<SourceState> state_;
};

} // namespace sound
