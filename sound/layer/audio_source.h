// A sound loaded from a file and its 3D controls: one positional source.
#pragma once

#include "audio_types.h"
#include "status.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sound {

class OpenAlSource;
class DirectSound3DBuffer8;

/// A sound loaded from a file, playable as one positional source.
class DirectSoundSecondaryBuffer8
{
public:
    /// algorithm3D is the name the buffer was asked for with.
    DirectSoundSecondaryBuffer8(std::shared_ptr<OpenAlSource> source, std::string algorithm3D);

    base::Result<std::shared_ptr<DirectSound3DBuffer8>> GetDirectSound3DBuffer();
    /// Starts or resumes playback; while playing, only the looping flag changes.
    base::Status Play(std::int32_t flags);
    /// Halts playback and keeps the play cursor where it was.
    base::Status Stop();
    /// Moves the play cursor, in bytes of the file's own format (frames × block align),
    /// rounded down to a whole frame; it must lie inside the sound.
    base::Status SetCurrentPosition(std::int32_t bytes);
    base::Status SetVolume(std::int32_t hundredthsOfDb);

    base::Result<std::int32_t> GetVolume() const;
    base::Result<bool> IsPlaying() const;
    base::Result<std::int32_t> GetCurrentPosition() const;
    /// The 3D algorithm name this buffer was made with.
    const std::string &Algorithm3D() const;
    /// The resampler the engine uses for this buffer, by its OpenAL name.
    base::Result<std::string> GetResamplerName() const;
    /// The file's own format, as CreateSoundBufferFromFile wrote it.
    const WAVEFORMATEX &Format() const;

private:
    std::shared_ptr<OpenAlSource> source_;
    std::string algorithm3D_;
    /// A play cursor set while the source is not under way, in frames; OpenAL applies it at
    /// the next play but reports 0 until then.
    std::optional<std::int32_t> pendingFrame_;
};

/// The 3D controls of one secondary buffer; they keep its sound alive.
class DirectSound3DBuffer8
{
public:
    explicit DirectSound3DBuffer8(std::shared_ptr<OpenAlSource> source);

    base::Status SetConeAngles(std::int32_t insideDegrees, std::int32_t outsideDegrees,
                               std::int32_t apply);
    base::Status SetConeOutsideVolume(std::int32_t hundredthsOfDb, std::int32_t apply);
    base::Status SetPosition(float x, float y, float z, std::int32_t apply);
    base::Status SetVelocity(float x, float y, float z, std::int32_t apply);
    base::Status SetConeOrientation(float x, float y, float z, std::int32_t apply);

    base::Result<Vector3> GetPosition() const;
    base::Result<Vector3> GetVelocity() const;
    base::Result<Vector3> GetConeOrientation() const;
    base::Result<ConeAngles> GetConeAngles() const;
    base::Result<std::int32_t> GetConeOutsideVolume() const;

private:
    std::shared_ptr<OpenAlSource> source_;
};

} // namespace sound
