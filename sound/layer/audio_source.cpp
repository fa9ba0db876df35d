// The secondary buffer and its 3D controls, on one OpenAL source.
#include "audio_source.h"

#include "layer_calls.h"
#include "openal_buffer.h"
#include "openal_device.h"
#include "openal_source.h"

#include <AL/alext.h>

#include <cmath>

namespace sound {

namespace {

// Takes a const source but gives a non-const device, which InContext and ReadInContext need in
// order to make the context current and check the output.
OpenAlDevice &DeviceOf(const OpenAlSource &source)
{
    return *source.Device();
}

// Shared by the three vector getters. The floats are read from the source itself, so the getters
// report what OpenAL holds and no copy has to be kept in step with it.
base::Result<Vector3> ReadSourceVector(const OpenAlSource &source, ALenum param,
                                       const char *operation)
{
    return ReadInContext<Vector3>(DeviceOf(source), operation, [&]() -> base::Result<Vector3> {
        float v[3] = { 0, 0, 0 };
        // The error here names the OpenAL call; ReadInContext renames it for operation on the way
        // out, so it can be returned as it is.
        if (base::Status status = openal::GetSourcefv(source.Id(), param, v); !status)
            return status.error();
        return FromOpenAl(v);
    });
}

// Shared by the three vector setters. The coordinates are checked before the context is entered,
// so a NaN or an infinity is refused without any OpenAL call, whatever state the device is in.
base::Status WriteSourceVector(const OpenAlSource &source, ALenum param, const char *operation,
                               const Vector3 &v)
{
    if (base::Status status = CheckFinite(operation, v); !status)
        return status;
    // The converted array lives outside the lambda, which only refers to it. That holds because
    // InContext runs its body before it returns.
    const auto al = ToOpenAl(v);
    return InContext(DeviceOf(source), operation,
                     [&] { return openal::Sourcefv(source.Id(), param, al.data()); });
}

// Makes a bare OpenAL call, so it must run inside a body given to InContext or ReadInContext, with
// the device's context current.
base::Status PlayStateOf(ALuint source, ALint &state)
{
    state = AL_INITIAL;
    return openal::GetSourcei(source, AL_SOURCE_STATE, state);
}

// Tells whether the source has a play cursor of its own. Initial and stopped sources do not: they
// report offset 0, so the cursor is then kept in pendingFrame_. A sound that has played to its end
// counts as stopped.
bool UnderWay(ALint state)
{
    return state == AL_PLAYING || state == AL_PAUSED;
}

} // namespace

// Secondary buffer

DirectSoundSecondaryBuffer8::DirectSoundSecondaryBuffer8(std::shared_ptr<OpenAlSource> source,
                                                         std::string algorithm3D)
    : source_(std::move(source)), algorithm3D_(std::move(algorithm3D))
{ }

// Each call makes a new control object on the same source, so a change made through one is seen
// through the others. No OpenAL call is made here, so the output is checked without entering the
// context.
base::Result<std::shared_ptr<DirectSound3DBuffer8>>
DirectSoundSecondaryBuffer8::GetDirectSound3DBuffer()
{
    if (base::Status status = CheckOutput("GetDirectSound3DBuffer", *source_->Device()); !status)
        return status.error();
    return std::make_shared<DirectSound3DBuffer8>(source_);
}

base::Status DirectSoundSecondaryBuffer8::Play(std::int32_t flags)
{
    // Refuses any bit besides the looping one: 0 and 1 pass, while 3 leaves 2 after masking and
    // fails before the source is touched.
    if (flags & ~DSBPLAY_LOOPING)
        return base::Error { "Play",
                             "flags " + std::to_string(flags) + " other than DSBPLAY_LOOPING" };
    const OpenAlSource &s = *source_;
    return InContext(DeviceOf(s), "Play", [&] {
        const ALint looping = (flags & DSBPLAY_LOOPING) ? AL_TRUE : AL_FALSE;
        // Set before the play state is looked at, because a playing source returns early below and
        // would otherwise miss a change of the looping flag.
        if (base::Status status = openal::Sourcei(s.Id(), AL_LOOPING, looping); !status)
            return status;
        ALint state = AL_INITIAL;
        if (base::Status status = PlayStateOf(s.Id(), state); !status)
            return status;
        // Playing again must not restart the sound, as alSourcePlay would.
        if (state == AL_PLAYING)
            return base::Status::Ok();
        // A frame waits here only if the cursor was moved while the source was initial or stopped.
        // The offset has to be set before the play call, which then starts from it. A paused
        // source has none waiting and resumes where it was paused.
        if (pendingFrame_) {
            if (base::Status status = openal::Sourcei(s.Id(), AL_SAMPLE_OFFSET, *pendingFrame_);
                !status)
                return status;
        }
        // Once the source is under way its own offset is the cursor. A frame left here would make
        // a later replay, after the sound has ended, start from this old position instead of the
        // beginning.
        pendingFrame_.reset();
        return openal::SourcePlay(s.Id());
    });
}

// Pauses rather than stops, because alSourceStop would lose the offset that Play resumes from. A
// source that is not playing is left alone and the call succeeds.
base::Status DirectSoundSecondaryBuffer8::Stop()
{
    const OpenAlSource &s = *source_;
    return InContext(DeviceOf(s), "Stop", [&] {
        ALint state = AL_INITIAL;
        if (base::Status status = PlayStateOf(s.Id(), state); !status)
            return status;
        return state == AL_PLAYING ? openal::SourcePause(s.Id()) : base::Status::Ok();
    });
}

base::Status DirectSoundSecondaryBuffer8::SetCurrentPosition(std::int32_t bytes)
{
    constexpr const char *operation = "SetCurrentPosition";
    const OpenAlSource &s = *source_;
    const OpenAlBuffer &sound = *s.Buffer();
    // Multiplied in 64 bits so that a long sound cannot overflow the size. With 44100 frames of 4
    // bytes the size is 176400, so positions 0 to 176399 pass. An empty sound has size 0 and
    // refuses every position.
    const long long size = static_cast<long long>(sound.Frames()) * sound.Format().blockAlign;
    if (bytes < 0 || bytes >= size)
        return base::Error { operation,
                             "position " + std::to_string(bytes) + " is outside the sound (0.."
                                     + std::to_string(size - 1) + " bytes)" };
    // Integer division drops a partial frame: with a block align of 4, byte 10 becomes frame 2,
    // which GetCurrentPosition reports as byte 8. A block align of 0 cannot reach this line, since
    // the size would be 0 too.
    const ALint frame = bytes / sound.Format().blockAlign;
    return InContext(DeviceOf(s), operation, [&] {
        ALint state = AL_INITIAL;
        if (base::Status status = PlayStateOf(s.Id(), state); !status)
            return status;
        // A playing source jumps at once; a paused one takes the new offset and resumes from it.
        if (UnderWay(state))
            return openal::Sourcei(s.Id(), AL_SAMPLE_OFFSET, frame);
        // Replaces any frame already waiting, so the last position set before Play wins.
        pendingFrame_ = frame;
        return base::Status::Ok();
    });
}

base::Result<std::int32_t> DirectSoundSecondaryBuffer8::GetCurrentPosition() const
{
    const OpenAlSource &s = *source_;
    return ReadInContext<std::int32_t>(
            DeviceOf(s), "GetCurrentPosition", [&]() -> base::Result<std::int32_t> {
                ALint state = AL_INITIAL;
                if (base::Status status = PlayStateOf(s.Id(), state); !status)
                    return status.error();
                // The answer for a source that is not under way: the frame waiting for the next
                // play, or 0 when none is, as after a sound has run to its end.
                ALint frame = pendingFrame_.value_or(0);
                if (UnderWay(state)) {
                    if (base::Status status = openal::GetSourcei(s.Id(), AL_SAMPLE_OFFSET, frame);
                        !status)
                        return status.error();
                }
                // Converts frames back to bytes, so the result is a multiple of the block align.
                return static_cast<std::int32_t>(frame * s.Buffer()->Format().blockAlign);
            });
}

base::Status DirectSoundSecondaryBuffer8::SetVolume(std::int32_t hundredthsOfDb)
{
    if (base::Status status = CheckVolume("SetVolume", hundredthsOfDb); !status)
        return status;
    const OpenAlSource &s = *source_;
    // The source keeps its gain in every play state, so unlike the cursor the volume needs no
    // waiting copy.
    return InContext(DeviceOf(s), "SetVolume", [&] {
        return openal::Sourcef(s.Id(), AL_GAIN, VolumeToGain(hundredthsOfDb));
    });
}

// Worked out from the gain the source holds, not from a remembered argument of SetVolume.
base::Result<std::int32_t> DirectSoundSecondaryBuffer8::GetVolume() const
{
    const OpenAlSource &s = *source_;
    return ReadInContext<std::int32_t>(
            DeviceOf(s), "GetVolume", [&]() -> base::Result<std::int32_t> {
                float gain = 0;
                if (base::Status status = openal::GetSourcef(s.Id(), AL_GAIN, gain); !status)
                    return status.error();
                return GainToVolume(gain);
            });
}

// False for a paused source too, so it turns false after Stop as well as when a sound that does
// not loop ends.
base::Result<bool> DirectSoundSecondaryBuffer8::IsPlaying() const
{
    const OpenAlSource &s = *source_;
    return ReadInContext<bool>(DeviceOf(s), "IsPlaying", [&]() -> base::Result<bool> {
        ALint state = AL_INITIAL;
        if (base::Status status = PlayStateOf(s.Id(), state); !status)
            return status.error();
        return state == AL_PLAYING;
    });
}

// Refers to a member, so the reference is valid only while this buffer exists.
const std::string &DirectSoundSecondaryBuffer8::Algorithm3D() const
{
    return algorithm3D_;
}

// Read without entering the context or checking the output, so there is no failure to report.
const WAVEFORMATEX &DirectSoundSecondaryBuffer8::Format() const
{
    return source_->Buffer()->Format();
}

base::Result<std::string> DirectSoundSecondaryBuffer8::GetResamplerName() const
{
    const OpenAlSource &s = *source_;
    return ReadInContext<std::string>(
            DeviceOf(s), "GetResamplerName", [&]() -> base::Result<std::string> {
                // The source gives only an index into the engine's list of resamplers; the second
                // call turns that index into a name.
                ALint index = 0;
                if (base::Status status
                    = openal::GetSourcei(s.Id(), AL_SOURCE_RESAMPLER_SOFT, index);
                    !status)
                    return status.error();
                std::string name;
                if (base::Status status = openal::GetStringi(AL_RESAMPLER_NAME_SOFT, index, name);
                    !status)
                    return status.error();
                return name;
            });
}

// 3D buffer

DirectSound3DBuffer8::DirectSound3DBuffer8(std::shared_ptr<OpenAlSource> source)
    : source_(std::move(source))
{ }

base::Status DirectSound3DBuffer8::SetConeAngles(std::int32_t insideDegrees,
                                                 std::int32_t outsideDegrees, std::int32_t apply)
{
    constexpr const char *operation = "SetConeAngles";
    if (base::Status status = CheckApply(operation, apply); !status)
        return status;
    // Three tests cover all the bounds: inside cannot pass 360 nor outside fall below 0 without
    // breaking inside <= outside. So 90 and 180 pass, equal angles pass, and 200 with 100 is
    // refused.
    if (insideDegrees < 0 || outsideDegrees > 360 || insideDegrees > outsideDegrees)
        return base::Error { operation,
                             "cone angles " + std::to_string(insideDegrees) + " and "
                                     + std::to_string(outsideDegrees)
                                     + " must lie in 0..360 with inside <= outside" };
    const OpenAlSource &s = *source_;
    return InContext(DeviceOf(s), operation, [&] {
        if (base::Status status
            = openal::Sourcef(s.Id(), AL_CONE_INNER_ANGLE, static_cast<float>(insideDegrees));
            !status)
            return status;
        return openal::Sourcef(s.Id(), AL_CONE_OUTER_ANGLE, static_cast<float>(outsideDegrees));
    });
}

// OpenAL multiplies this gain with the source's own, so it lowers the sound outside the cone
// relative to SetVolume rather than replacing that volume.
base::Status DirectSound3DBuffer8::SetConeOutsideVolume(std::int32_t hundredthsOfDb,
                                                        std::int32_t apply)
{
    constexpr const char *operation = "SetConeOutsideVolume";
    if (base::Status status = CheckApply(operation, apply); !status)
        return status;
    if (base::Status status = CheckVolume(operation, hundredthsOfDb); !status)
        return status;
    const OpenAlSource &s = *source_;
    return InContext(DeviceOf(s), operation, [&] {
        return openal::Sourcef(s.Id(), AL_CONE_OUTER_GAIN, VolumeToGain(hundredthsOfDb));
    });
}

base::Status DirectSound3DBuffer8::SetPosition(float x, float y, float z, std::int32_t apply)
{
    if (base::Status status = CheckApply("SetPosition", apply); !status)
        return status;
    return WriteSourceVector(*source_, AL_POSITION, "SetPosition", { x, y, z });
}

// OpenAL uses the velocity for the Doppler shift only; it does not move the source, so the caller
// must still set each new position.
base::Status DirectSound3DBuffer8::SetVelocity(float x, float y, float z, std::int32_t apply)
{
    if (base::Status status = CheckApply("SetVelocity", apply); !status)
        return status;
    return WriteSourceVector(*source_, AL_VELOCITY, "SetVelocity", { x, y, z });
}

base::Status DirectSound3DBuffer8::SetConeOrientation(float x, float y, float z, std::int32_t apply)
{
    if (base::Status status = CheckApply("SetConeOrientation", apply); !status)
        return status;
    // OpenAL reads a zero direction as "no cone at all".
    if (Vector3 { x, y, z } == Vector3 {})
        return base::Error { "SetConeOrientation", "the cone orientation must not be zero" };
    // A NaN coordinate does not equal zero and so gets past the test above; the finite check in
    // WriteSourceVector refuses it.
    return WriteSourceVector(*source_, AL_DIRECTION, "SetConeOrientation", { x, y, z });
}

base::Result<Vector3> DirectSound3DBuffer8::GetPosition() const
{
    return ReadSourceVector(*source_, AL_POSITION, "GetPosition");
}

base::Result<Vector3> DirectSound3DBuffer8::GetVelocity() const
{
    return ReadSourceVector(*source_, AL_VELOCITY, "GetVelocity");
}

base::Result<Vector3> DirectSound3DBuffer8::GetConeOrientation() const
{
    return ReadSourceVector(*source_, AL_DIRECTION, "GetConeOrientation");
}

base::Result<ConeAngles> DirectSound3DBuffer8::GetConeAngles() const
{
    const OpenAlSource &s = *source_;
    return ReadInContext<ConeAngles>(
            DeviceOf(s), "GetConeAngles", [&]() -> base::Result<ConeAngles> {
                float inside = 0;
                float outside = 0;
                if (base::Status status = openal::GetSourcef(s.Id(), AL_CONE_INNER_ANGLE, inside);
                    !status)
                    return status.error();
                if (base::Status status = openal::GetSourcef(s.Id(), AL_CONE_OUTER_ANGLE, outside);
                    !status)
                    return status.error();
                // Rounded, not cut off, so an angle held as 89.9999 reads as 90 and not 89. The
                // whole degrees SetConeAngles writes are exact as floats and come back unchanged.
                return ConeAngles { static_cast<std::int32_t>(std::lround(inside)),
                                    static_cast<std::int32_t>(std::lround(outside)) };
            });
}

base::Result<std::int32_t> DirectSound3DBuffer8::GetConeOutsideVolume() const
{
    const OpenAlSource &s = *source_;
    return ReadInContext<std::int32_t>(
            DeviceOf(s), "GetConeOutsideVolume", [&]() -> base::Result<std::int32_t> {
                float gain = 0;
                if (base::Status status = openal::GetSourcef(s.Id(), AL_CONE_OUTER_GAIN, gain);
                    !status)
                    return status.error();
                // The same conversion as GetVolume, applied to the outer gain alone; the source's
                // own volume is not included.
                return GainToVolume(gain);
            });
}

} // namespace sound
