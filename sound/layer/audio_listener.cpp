// The primary buffer and the listener, on a device's OpenAL context.
#include "audio_listener.h"

#include "layer_calls.h"
#include "openal_device.h"
#include "openal_source.h"

namespace sound {

// Primary buffer

DirectSoundPrimaryBuffer8::DirectSoundPrimaryBuffer8(std::shared_ptr<OpenAlDevice> device,
                                                     std::int32_t flags)
    : device_(std::move(device)), flags_(flags)
{ }

// Each call makes a new listener object, but the settings live in the device and its context, so
// all listeners of one device act on the same state. The listener shares ownership of the device
// and may outlive this buffer.
base::Result<std::shared_ptr<DirectSound3DListener8>>
DirectSoundPrimaryBuffer8::GetDirectSound3DListener()
{
    // CreatePrimarySoundBuffer accepts a description without this flag, so its absence first shows
    // here.
    if (!(flags_ & DSBCAPS_CTRL3D))
        return base::Error { "GetDirectSound3DListener",
                             "the primary buffer was made without DSBCAPS_CTRL3D" };
    if (base::Status status = CheckOutput("GetDirectSound3DListener", *device_); !status)
        return status.error();
    return std::make_shared<DirectSound3DListener8>(device_);
}

// Listener

DirectSound3DListener8::DirectSound3DListener8(std::shared_ptr<OpenAlDevice> device)
    : device_(std::move(device))
{ }

// Checks every argument before touching the engine, so a refused call leaves the old orientation
// in place.
base::Status DirectSound3DListener8::SetOrientation(float frontX, float frontY, float frontZ,
                                                    float topX, float topY, float topZ,
                                                    std::int32_t apply)
{
    constexpr const char *operation = "SetOrientation";
    if (base::Status status = CheckApply(operation, apply); !status)
        return status;
    const Vector3 front { frontX, frontY, frontZ };
    const Vector3 top { topX, topY, topZ };
    // Must come before the parallel test: an infinite or NaN component can make the cross product
    // NaN, which compares unequal to zero and would pass.
    if (base::Status status = CheckFinite(operation, front); !status)
        return status;
    if (base::Status status = CheckFinite(operation, top); !status)
        return status;
    // The cross product is zero when the vectors are parallel or one is zero. Front (0, 0, 1) and
    // top (0, 1, 0) give (-1, 0, 0) and pass; top (0, 0, 2) gives (0, 0, 0) and is refused.
    const Vector3 side { front.y * top.z - front.z * top.y, front.z * top.x - front.x * top.z,
                         front.x * top.y - front.y * top.x };
    if (side == Vector3 {})
        return base::Error { operation, "front and top must be non-zero and not parallel" };
    const auto f = ToOpenAl(front);
    const auto t = ToOpenAl(top);
    // AL_ORIENTATION takes six floats in one array, the front vector first and then the top.
    const float at[6] = { f[0], f[1], f[2], t[0], t[1], t[2] };
    return InContext(*device_, operation, [&] { return openal::Listenerfv(AL_ORIENTATION, at); });
}

base::Status DirectSound3DListener8::SetDopplerFactor(float factor, std::int32_t apply)
{
    constexpr const char *operation = "SetDopplerFactor";
    if (base::Status status = CheckApply(operation, apply); !status)
        return status;
    if (base::Status status = CheckFactor(operation, factor); !status)
        return status;
    // OpenAL keeps this factor per context, so it applies to all the device's sources at once.
    return InContext(*device_, operation, [&] { return openal::DopplerFactor(factor); });
}

base::Status DirectSound3DListener8::SetRolloffFactor(float factor, std::int32_t apply)
{
    constexpr const char *operation = "SetRolloffFactor";
    if (base::Status status = CheckApply(operation, apply); !status)
        return status;
    if (base::Status status = CheckFactor(operation, factor); !status)
        return status;
    // OpenAL has no listener rolloff, only one per source, so the device takes the factor;
    // GetRolloffFactor reads it back from there when no source is left.
    return AsOperation(operation, device_->SetRolloff(factor));
}

base::Result<Orientation> DirectSound3DListener8::GetOrientation() const
{
    return ReadInContext<Orientation>(
            *device_, "GetOrientation", [&]() -> base::Result<Orientation> {
                // The query writes six floats, so the array must not be smaller.
                float at[6] = { 0, 0, 0, 0, 0, 0 };
                if (base::Status status = openal::GetListenerfv(AL_ORIENTATION, at); !status)
                    return status.error();
                // Undoes SetOrientation's conversion: the first three floats are the front, the
                // last three the top.
                return Orientation { FromOpenAl(at), FromOpenAl(at + 3) };
            });
}

base::Result<float> DirectSound3DListener8::GetDopplerFactor() const
{
    // The lambda spells out its return type because it returns an error on one path and a float on
    // the other.
    return ReadInContext<float>(*device_, "GetDopplerFactor", [&]() -> base::Result<float> {
        float factor = 0;
        if (base::Status status = openal::GetFloat(AL_DOPPLER_FACTOR, factor); !status)
            return status.error();
        return factor;
    });
}

base::Result<float> DirectSound3DListener8::GetRolloffFactor() const
{
    // The engine keeps the factor per source: ask the newest one, if any is left.
    const auto sources = device_->LiveSources();
    // This must precede back() below, which is undefined on an empty list.
    if (sources.empty())
        return device_->Rolloff();
    return ReadInContext<float>(*device_, "GetRolloffFactor", [&]() -> base::Result<float> {
        float factor = 0;
        if (base::Status status
            = openal::GetSourcef(sources.back()->Id(), AL_ROLLOFF_FACTOR, factor);
            !status)
            return status.error();
        return factor;
    });
}

} // namespace sound
