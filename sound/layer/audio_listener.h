// The device's primary buffer and the listener it hands out.
#pragma once

#include "audio_types.h"
#include "status.h"

#include <cstdint>
#include <memory>

namespace sound {

class OpenAlDevice;
class DirectSound3DListener8;

/// The device's own output buffer; it exists here only to hand out the listener.
class DirectSoundPrimaryBuffer8
{
public:
    /// flags are those it was made with; only a 3D primary buffer hands out a listener.
    DirectSoundPrimaryBuffer8(std::shared_ptr<OpenAlDevice> device, std::int32_t flags);
    base::Result<std::shared_ptr<DirectSound3DListener8>> GetDirectSound3DListener();

private:
    std::shared_ptr<OpenAlDevice> device_;
    std::int32_t flags_;
};

/// The listener of one device. Its Doppler and rolloff factors apply to every 3D source.
class DirectSound3DListener8
{
public:
    explicit DirectSound3DListener8(std::shared_ptr<OpenAlDevice> device);

    base::Status SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                float topZ, std::int32_t apply);
    base::Status SetDopplerFactor(float factor, std::int32_t apply);
    base::Status SetRolloffFactor(float factor, std::int32_t apply);

    base::Result<Orientation> GetOrientation() const;
    base::Result<float> GetDopplerFactor() const;
    base::Result<float> GetRolloffFactor() const;

private:
    std::shared_ptr<OpenAlDevice> device_;
};

} // namespace sound
