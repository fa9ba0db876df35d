// The positional-audio object model on OpenAL Soft: argument checks, conversions, engine calls.
#include "audio_platform.h"

#include "coordinates.h"
#include "device_state.h"
#include "openal_handles.h"
#include "sound_file.h"
#include "source_state.h"

#include <AL/alext.h>

#include <climits>
#include <cmath>

namespace sound {

using openal::CheckAl;
using openal::ContextGuard;

namespace {

// The 3D algorithms: whether the device renders through HRTF and the resampler each source
// pitches its sound with (empty: the engine's default).
struct Algorithm
{
    // Handed to DeviceState::RequestHrtf, so it affects the whole device and not just the buffer
    // being made.
    bool hrtf = false;
    // Points at a string literal, so copies of an Algorithm can be passed around freely.
    // SourceState::Create receives it as the name of the wanted resampler.
    const char *resampler = "";
};

// Matches the name exactly, case included. An unknown name is an error rather than a silent fall
// back to panning, and the error carries the name of the one method that calls this.
Result<Algorithm> FindAlgorithm(const std::string &name)
{
    if (name.empty() || name == DS3DALG_NO_VIRTUALIZATION)
        return Algorithm { false, "" };
    if (name == DS3DALG_HRTF_LIGHT)
        return Algorithm { true, "Linear" };
    if (name == DS3DALG_HRTF_FULL)
        return Algorithm { true, "23rd order Sinc" };
    return Error { "CreateSoundBufferFromFile", "unknown 3D algorithm \"" + name + "\"" };
}

// The 3D setters run this before their other checks, so a call with a wrong apply value fails
// without touching the engine.
Status CheckApply(const char *call, std::int32_t apply)
{
    if (apply == DS3D_IMMEDIATE)
        return Status::Ok();
    return Error { call,
                   "apply must be DS3D_IMMEDIATE (0), not " + std::to_string(apply)
                           + ": deferred settings are not offered" };
}

// Guards VolumeToGain: SetVolume and SetConeOutsideVolume both call this first. Both ends of the
// range are allowed, so 0 passes and 1 is refused.
Status CheckVolume(const char *call, std::int32_t hundredthsOfDb)
{
    if (IsVolume(hundredthsOfDb))
        return Status::Ok();
    return Error { call,
                   "volume " + std::to_string(hundredthsOfDb)
                           + " is outside -10000..0 hundredths of a decibel" };
}

// Keeps NaN and infinity out of the engine. SetOrientation also needs it before its parallel test,
// because a NaN compares unequal to zero and would pass there as a valid direction.
Status CheckFinite(const char *call, const Vector3 &v)
{
    if (IsFinite(v))
        return Status::Ok();
    return Error { call, "every coordinate must be a finite number" };
}

// Both ends count as valid: 10 passes, while 10.5 fails with "factor 10.500000 is outside 0..10".
// NaN and infinity are refused too.
Status CheckFactor(const char *call, float factor)
{
    if (std::isfinite(factor) && factor >= 0.0f && factor <= 10.0f)
        return Status::Ok();
    return Error { call, "factor " + std::to_string(factor) + " is outside 0..10" };
}

/// Runs body with the device's context current and fails with any OpenAL error it left.
template<typename Body> Status WithContext(DeviceState &device, const char *call, Body body)
{
    // The guard must outlive both body and the closing error check, since AL calls and alGetError
    // act on whichever context is current.
    ContextGuard guard(device.context);
    // When the context could not be made current, body does not run, so its calls cannot land on
    // another context.
    if (Status status = openal::CheckCurrent(guard, call); !status)
        return status;
    body();
    // OpenAL holds on to the first error until it is read, so a single check here covers a body
    // that makes several calls. It cannot tell which of them failed; the error carries only the
    // call name passed in.
    return CheckAl(call);
}

// The reading twin of WithContext. T has to be named by the caller because only Body can be
// deduced, and the value body returns is converted to it.
template<typename T, typename Body>
Result<T> ReadWithContext(DeviceState &device, const char *call, Body body)
{
    ContextGuard guard(device.context);
    if (Status status = openal::CheckCurrent(guard, call); !status)
        return status.error();
    T value = body();
    // The check comes after the read and before the return, so the placeholder values that bodies
    // start from do not reach the caller as results when a query fails.
    if (Status status = CheckAl(call); !status)
        return status.error();
    return value;
}

// The inverse of WriteSourceVector: it reads three floats in OpenAL's axes and converts them back
// to the layer's left-handed space. Only a param that holds exactly three floats fits the array.
Result<Vector3> ReadSourceVector(SourceState &state, ALenum param, const char *call)
{
    return ReadWithContext<Vector3>(*state.device, call, [&] {
        float v[3] = { 0, 0, 0 };
        alGetSourcefv(state.source, param, v);
        return FromOpenAl(v);
    });
}

// Shared by position, velocity and cone direction. The values are checked and converted before the
// context is taken, so bad input costs no engine call.
Status WriteSourceVector(SourceState &state, ALenum param, const char *call, const Vector3 &v)
{
    if (Status status = CheckFinite(call, v); !status)
        return status;
    // The lambda borrows this array by reference, which works because WithContext runs it before
    // returning.
    const auto al = ToOpenAl(v);
    return WithContext(*state.device, call, [&] { alSourcefv(state.source, param, al.data()); });
}

// Expects the source's context to be current, so call it only inside a WithContext or
// ReadWithContext body. If the query fails, the result stays AL_INITIAL, which callers treat as
// not playing.
ALint SourceStateOf(ALuint source)
{
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Tells whether the engine holds a live play cursor. A sound halted by Stop is paused and still
// counts; one that has not started, or has run to its end, does not, and its position then comes
// from pendingFrame.
bool UnderWay(ALint state)
{
    return state == AL_PLAYING || state == AL_PAUSED;
}

} // namespace

// Root

std::shared_ptr<DirectX8> DirectX8::Create()
{
    // The constructor is private, so std::make_shared cannot reach it. The 0 is what makes
    // IsLoopback return false.
    return std::shared_ptr<DirectX8>(new DirectX8(0));
}

// IsLoopback only tests for non-zero, so a rate of 0 turned into -1 still takes the loopback path,
// where opening the device can report the bad rate.
std::shared_ptr<DirectX8> DirectX8::CreateLoopback(int sampleRate)
{
    // A rate of 0 would mean "the default output"; let DirectSoundCreate reject it instead.
    return std::shared_ptr<DirectX8>(new DirectX8(sampleRate == 0 ? -1 : sampleRate));
}

// Creating the root opens nothing; the device is opened here, and each successful call wraps a
// newly opened DeviceState.
Result<std::shared_ptr<DirectSound8>> DirectX8::DirectSoundCreate(const std::string &guid)
{
    if (!guid.empty())
        return Error { "DirectSoundCreate",
                       "only the default device (guid \"\") exists here, not \"" + guid + "\"" };
    Result<std::shared_ptr<DeviceState>> state
            = IsLoopback() ? DeviceState::OpenLoopback(loopbackRate_) : DeviceState::OpenDefault();
    if (!state)
        return state.error();
    return std::make_shared<DirectSound8>(std::move(state.value()));
}

// Device

DirectSound8::DirectSound8(std::shared_ptr<DeviceState> state) : state_(std::move(state)) { }

// Validates its arguments and stores nothing. Levels 3 and 4 are accepted although the header
// names only 1 and 2.
Status DirectSound8::SetCooperativeLevel(std::uintptr_t windowHandle, std::int32_t level)
{
    if (windowHandle == 0)
        return Error { "SetCooperativeLevel", "no window: the window handle is 0" };
    if (level < DSSCL_NORMAL || level > 4)
        return Error { "SetCooperativeLevel",
                       "cooperative level " + std::to_string(level) + " is not one of 1..4" };
    // OpenAL shares the output with every other program: there is nothing to arrange.
    return Status::Ok();
}

// The steps run from cheap to lasting: flags, algorithm name, file, size, and only then the device
// and the new source. The caller's desc.format is written once everything has succeeded, so a
// failed call leaves desc unchanged.
Result<std::shared_ptr<DirectSoundSecondaryBuffer8>>
DirectSound8::CreateSoundBufferFromFile(const std::string &path, DSBUFFERDESC &desc)
{
    constexpr const char *call = "CreateSoundBufferFromFile";
    // Only the 3D and primary bits are examined. DSBCAPS_CTRLVOLUME may be present or absent, and
    // SetVolume works either way.
    if (!(desc.flags & DSBCAPS_CTRL3D))
        return Error { call, "the description lacks DSBCAPS_CTRL3D: only 3D buffers are offered" };
    if (desc.flags & DSBCAPS_PRIMARYBUFFER)
        return Error { call, "DSBCAPS_PRIMARYBUFFER asks for the primary buffer, not a file's" };
    // Resolved before the file is read, so a misspelt name does not cost a whole decode.
    Result<Algorithm> algorithm = FindAlgorithm(desc.algorithm3D);
    if (!algorithm)
        return algorithm.error();

    Result<SoundData> sound = ReadSoundFile(path);
    // Keeps the reader's reason but puts this method's name on the error, since that is the call
    // the user made.
    if (!sound)
        return Error { call, sound.error().reason };
    const WAVEFORMATEX &format = sound.value().format;
    // Play positions are 32-bit byte counts in the file's own format, so frames times block align
    // must fit. With a block align of 4, 536870911 frames make 2147483644 bytes and pass; one
    // frame more makes 2147483648 and is refused. The product is computed as long long so that it
    // cannot wrap before the comparison.
    if (static_cast<long long>(sound.value().mono.size()) * format.blockAlign > INT32_MAX)
        return Error { call,
                       "'" + path + "' is too large: its size in bytes does not fit a buffer" };

    // HRTF is a property of the whole device: the newest buffer decides it.
    if (Status status = state_->RequestHrtf(algorithm.value().hrtf); !status)
        return status.error();
    // The source gets the mono samples because OpenAL positions only single-channel sounds;
    // multi-channel buffers are played without 3D placement.
    Result<std::shared_ptr<SourceState>> source = SourceState::Create(
            state_, sound.value().mono, format.samplesPerSec, algorithm.value().resampler);
    if (!source)
        return source.error();
    // The file's original format stays with the source, since the position methods need its block
    // align to turn bytes into frames, even though the samples played are mono.
    source.value()->format = format;
    source.value()->algorithm3D = desc.algorithm3D;
    desc.format = format;
    return std::make_shared<DirectSoundSecondaryBuffer8>(std::move(source.value()));
}

// Makes no engine call. The new object shares this device's state, so listeners obtained through
// different primary buffers of one device control the same listener.
Result<std::shared_ptr<DirectSoundPrimaryBuffer8>>
DirectSound8::CreatePrimarySoundBuffer(const DSBUFFERDESC &desc)
{
    if (!(desc.flags & DSBCAPS_PRIMARYBUFFER))
        return Error { "CreatePrimarySoundBuffer", "the description lacks DSBCAPS_PRIMARYBUFFER" };
    return std::make_shared<DirectSoundPrimaryBuffer8>(state_, desc.flags);
}

// Advances the device's mix by as many frames as the span holds: 1024 floats are 512 stereo
// frames. Successive calls continue where the last one ended.
Status DirectSound8::RenderLoopback(std::span<float> interleavedStereo)
{
    constexpr const char *call = "RenderLoopback";
    if (state_->loopbackRate == 0)
        return Error { call, "the device plays on an output; only loopback devices render" };
    if (interleavedStereo.size() % 2 != 0)
        return Error { call,
                       "the span holds " + std::to_string(interleavedStereo.size())
                               + " floats, not whole stereo frames" };
    const std::size_t frames = interleavedStereo.size() / 2;
    // ALCsizei is an int, so a larger count would change value in the cast below.
    if (frames > static_cast<std::size_t>(INT_MAX))
        return Error { call, "too many frames for one render" };
    // ALC errors stay on the device until read. Clearing an old one first means the check after
    // rendering reports this render and not an earlier call.
    alcGetError(state_->device);
    alcRenderSamplesSOFT(state_->device, interleavedStereo.data(), static_cast<ALCsizei>(frames));
    return openal::CheckAlc(state_->device, "alcRenderSamplesSOFT");
}

// ALC queries name their device directly, so no context guard is needed. The first alcGetError
// discards a stale error, and the last decides whether the rate can be believed.
int DirectSound8::SampleRate() const
{
    ALCint rate = 0;
    alcGetError(state_->device);
    alcGetIntegerv(state_->device, ALC_FREQUENCY, 1, &rate);
    return alcGetError(state_->device) == ALC_NO_ERROR ? rate : 0;
}

// Asks the engine for its present state rather than repeating what RequestHrtf was told. A failed
// query counts as no HRTF.
bool DirectSound8::HrtfEnabled() const
{
    ALCint enabled = ALC_FALSE;
    alcGetError(state_->device);
    alcGetIntegerv(state_->device, ALC_HRTF_SOFT, 1, &enabled);
    return alcGetError(state_->device) == ALC_NO_ERROR && enabled == ALC_TRUE;
}

// Secondary buffer

DirectSoundSecondaryBuffer8::DirectSoundSecondaryBuffer8(std::shared_ptr<SourceState> state)
    : state_(std::move(state))
{ }

// The 3D object is another handle on the same source: its settings act on this buffer's sound, and
// it keeps the source alive even after this object is gone. Calling this twice gives two handles,
// not two sounds.
Result<std::shared_ptr<DirectSound3DBuffer8>> DirectSoundSecondaryBuffer8::GetDirectSound3DBuffer()
{
    return std::make_shared<DirectSound3DBuffer8>(state_);
}

Status DirectSoundSecondaryBuffer8::Play(std::int32_t flags)
{
    // Masks out the looping bit and refuses whatever remains: 1 leaves 0 and passes, while 3
    // leaves 2 and fails.
    if (flags & ~DSBPLAY_LOOPING)
        return Error { "Play", "flags " + std::to_string(flags) + " other than DSBPLAY_LOOPING" };
    SourceState &s = *state_;
    return WithContext(*s.device, "alSourcePlay", [&] {
        // Set before the playing test below, so that calling Play on a running sound can still
        // switch looping on or off.
        alSourcei(s.source, AL_LOOPING, (flags & DSBPLAY_LOOPING) ? AL_TRUE : AL_FALSE);
        // Playing again must not restart the sound, as alSourcePlay would.
        if (SourceStateOf(s.source) == AL_PLAYING)
            return;
        // Applies a position chosen while the source was not under way. It has to be set before
        // alSourcePlay, which starts from the stored offset.
        if (s.pendingFrame)
            alSourcei(s.source, AL_SAMPLE_OFFSET, *s.pendingFrame);
        // The saved position is good for one start. Left in place, it would send a later Play back
        // to the same spot.
        s.pendingFrame.reset();
        alSourcePlay(s.source);
    });
}

// Pauses instead of calling alSourceStop, which would rewind the sound. A paused source resumes
// from its cursor at the next Play; one that is not playing is left alone.
Status DirectSoundSecondaryBuffer8::Stop()
{
    SourceState &s = *state_;
    return WithContext(*s.device, "alSourcePause", [&] {
        if (SourceStateOf(s.source) == AL_PLAYING)
            alSourcePause(s.source);
    });
}

Status DirectSoundSecondaryBuffer8::SetCurrentPosition(std::int32_t bytes)
{
    SourceState &s = *state_;
    // The size in the file's own bytes, not those of the mono samples being played. For 1000
    // frames with a block align of 4 it is 4000, so 3999 is the last valid position and 4000 is
    // refused.
    const long long size = static_cast<long long>(s.frames) * s.format.blockAlign;
    if (bytes < 0 || bytes >= size)
        return Error { "SetCurrentPosition",
                       "position " + std::to_string(bytes) + " is outside the sound (0.."
                               + std::to_string(size - 1) + " bytes)" };
    // Integer division drops a partial frame: byte 10 with a block align of 4 gives frame 2.
    const ALint frame = bytes / s.format.blockAlign;
    return WithContext(*s.device, "alSourcei(AL_SAMPLE_OFFSET)", [&] {
        // A live source moves at once. Otherwise the frame is kept in pendingFrame for Play to
        // apply and for GetCurrentPosition to report meanwhile.
        if (UnderWay(SourceStateOf(s.source)))
            alSourcei(s.source, AL_SAMPLE_OFFSET, frame);
        else
            s.pendingFrame = frame;
    });
}

// Returns the start of a frame, so a position set to byte 10 with a block align of 4 reads back as
// 8 until the sound moves on. A sound that has not started, or has ended, reports the pending
// position, or 0 without one.
Result<std::int32_t> DirectSoundSecondaryBuffer8::GetCurrentPosition() const
{
    SourceState &s = *state_;
    return ReadWithContext<std::int32_t>(*s.device, "alGetSourcei(AL_SAMPLE_OFFSET)", [&] {
        ALint frame = s.pendingFrame.value_or(0);
        if (UnderWay(SourceStateOf(s.source)))
            alGetSourcei(s.source, AL_SAMPLE_OFFSET, &frame);
        // The product fits 32 bits because CreateSoundBufferFromFile refuses sounds whose total
        // size does not.
        return static_cast<std::int32_t>(frame * s.format.blockAlign);
    });
}

// Sets the gain of this one source. The range check comes first, so the conversion to linear gain
// sees only valid volumes.
Status DirectSoundSecondaryBuffer8::SetVolume(std::int32_t hundredthsOfDb)
{
    if (Status status = CheckVolume("SetVolume", hundredthsOfDb); !status)
        return status;
    SourceState &s = *state_;
    return WithContext(*s.device, "alSourcef(AL_GAIN)",
                       [&] { alSourcef(s.source, AL_GAIN, VolumeToGain(hundredthsOfDb)); });
}

// Converts the engine's linear gain back to hundredths of a decibel; no copy of the volume last
// set is consulted.
Result<std::int32_t> DirectSoundSecondaryBuffer8::GetVolume() const
{
    SourceState &s = *state_;
    return ReadWithContext<std::int32_t>(*s.device, "alGetSourcef(AL_GAIN)", [&] {
        float gain = 0;
        alGetSourcef(s.source, AL_GAIN, &gain);
        return GainToVolume(gain);
    });
}

// False for a sound halted by Stop as well as for one that has ended or not yet started.
Result<bool> DirectSoundSecondaryBuffer8::IsPlaying() const
{
    SourceState &s = *state_;
    return ReadWithContext<bool>(*s.device, "alGetSourcei(AL_SOURCE_STATE)",
                                 [&] { return SourceStateOf(s.source) == AL_PLAYING; });
}

// The reference points into the shared source state, so it must not be kept beyond the last handle
// to that source.
const std::string &DirectSoundSecondaryBuffer8::Algorithm3D() const
{
    return state_->algorithm3D;
}

const WAVEFORMATEX &DirectSoundSecondaryBuffer8::Format() const
{
    return state_->format;
}

// Takes two steps: the source yields the index of its resampler, and the engine's resampler list
// yields the name at that index. The answer is what the engine really uses, not what was asked
// for.
Result<std::string> DirectSoundSecondaryBuffer8::GetResamplerName() const
{
    SourceState &s = *state_;
    return ReadWithContext<std::string>(*s.device, "alGetStringiSOFT", [&] {
        ALint index = 0;
        alGetSourcei(s.source, AL_SOURCE_RESAMPLER_SOFT, &index);
        const ALchar *name = alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, index);
        // Building a std::string from a null pointer is undefined, so a missing name becomes an
        // empty string.
        return std::string(name ? name : "");
    });
}

// Primary buffer

DirectSoundPrimaryBuffer8::DirectSoundPrimaryBuffer8(std::shared_ptr<DeviceState> state)
    : state_(std::move(state))
{ }

// Keeps the creation flags for GetDirectSound3DListener to test. The one-argument constructor
// falls back to the header's default, which includes the 3D flag.
DirectSoundPrimaryBuffer8::DirectSoundPrimaryBuffer8(std::shared_ptr<DeviceState> state,
                                                     std::int32_t flags)
    : state_(std::move(state)), flags_(flags)
{ }

Result<std::shared_ptr<DirectSound3DListener8>>
DirectSoundPrimaryBuffer8::GetDirectSound3DListener()
{
    // Tested here rather than at creation: a primary buffer without the 3D flag can be made, but
    // gives no listener.
    if (!(flags_ & DSBCAPS_CTRL3D))
        return Error { "GetDirectSound3DListener",
                       "the primary buffer was made without DSBCAPS_CTRL3D" };
    return std::make_shared<DirectSound3DListener8>(state_);
}

// Listener

DirectSound3DListener8::DirectSound3DListener8(std::shared_ptr<DeviceState> state)
    : state_(std::move(state))
{ }

Status DirectSound3DListener8::SetOrientation(float frontX, float frontY, float frontZ, float topX,
                                              float topY, float topZ, std::int32_t apply)
{
    constexpr const char *call = "SetOrientation";
    if (Status status = CheckApply(call, apply); !status)
        return status;
    const Vector3 front { frontX, frontY, frontZ };
    const Vector3 top { topX, topY, topZ };
    if (Status status = CheckFinite(call, front); !status)
        return status;
    if (Status status = CheckFinite(call, top); !status)
        return status;
    // The cross product of front and top is zero when either is zero or both lie on one line.
    // Front (0,0,1) with top (0,1,0) gives (-1,0,0) and is accepted; with top (0,0,2) it gives
    // (0,0,0) and is refused. The two need not be perpendicular or of unit length.
    const Vector3 side { front.y * top.z - front.z * top.y, front.z * top.x - front.x * top.z,
                         front.x * top.y - front.y * top.x };
    if (side == Vector3 {})
        return Error { call, "front and top must be non-zero and not parallel" };
    const auto f = ToOpenAl(front);
    const auto t = ToOpenAl(top);
    // OpenAL expects one array of six floats, front first and then top. GetOrientation splits it
    // the same way.
    const float at[6] = { f[0], f[1], f[2], t[0], t[1], t[2] };
    return WithContext(*state_, "alListenerfv(AL_ORIENTATION)",
                       [&] { alListenerfv(AL_ORIENTATION, at); });
}

// The Doppler factor belongs to the OpenAL context, so one call covers the device's sources and no
// copy is kept in DeviceState.
Status DirectSound3DListener8::SetDopplerFactor(float factor, std::int32_t apply)
{
    if (Status status = CheckApply("SetDopplerFactor", apply); !status)
        return status;
    if (Status status = CheckFactor("SetDopplerFactor", factor); !status)
        return status;
    return WithContext(*state_, "alDopplerFactor", [&] { alDopplerFactor(factor); });
}

// OpenAL has no listener-wide rolloff, so the factor is written to every live source in turn.
// Without any source the loop does nothing and the factor is only remembered.
Status DirectSound3DListener8::SetRolloffFactor(float factor, std::int32_t apply)
{
    if (Status status = CheckApply("SetRolloffFactor", apply); !status)
        return status;
    if (Status status = CheckFactor("SetRolloffFactor", factor); !status)
        return status;
    DeviceState &device = *state_;
    const auto sources = device.LiveSources();
    Status status = WithContext(device, "alSourcef(AL_ROLLOFF_FACTOR)", [&] {
        for (const auto &source : sources)
            alSourcef(source->source, AL_ROLLOFF_FACTOR, factor);
    });
    // Stored only after the engine accepted it, so a failed call does not change what
    // GetRolloffFactor answers when no source is left.
    if (status)
        device.rolloff = factor;
    return status;
}

Result<Orientation> DirectSound3DListener8::GetOrientation() const
{
    return ReadWithContext<Orientation>(*state_, "alGetListenerfv(AL_ORIENTATION)", [&] {
        float at[6] = { 0, 0, 0, 0, 0, 0 };
        alGetListenerfv(AL_ORIENTATION, at);
        return Orientation { FromOpenAl(at), FromOpenAl(at + 3) };
    });
}

Result<float> DirectSound3DListener8::GetDopplerFactor() const
{
    return ReadWithContext<float>(*state_, "alGetFloat(AL_DOPPLER_FACTOR)",
                                  [&] { return alGetFloat(AL_DOPPLER_FACTOR); });
}

Result<float> DirectSound3DListener8::GetRolloffFactor() const
{
    // The engine keeps the factor per source: ask the newest one, if any is left.
    const auto sources = state_->LiveSources();
    // With no source to ask, the answer is the value remembered in the device state.
    if (sources.empty())
        return state_->rolloff;
    return ReadWithContext<float>(*state_, "alGetSourcef(AL_ROLLOFF_FACTOR)", [&] {
        float factor = 0;
        alGetSourcef(sources.back()->source, AL_ROLLOFF_FACTOR, &factor);
        return factor;
    });
}

// 3D buffer

DirectSound3DBuffer8::DirectSound3DBuffer8(std::shared_ptr<SourceState> state)
    : state_(std::move(state))
{ }

Status DirectSound3DBuffer8::SetConeAngles(std::int32_t insideDegrees, std::int32_t outsideDegrees,
                                           std::int32_t apply)
{
    constexpr const char *call = "SetConeAngles";
    if (Status status = CheckApply(call, apply); !status)
        return status;
    // Three tests are enough: inside is at least 0, outside at most 360, and inside no larger than
    // outside, which puts both in range. Angles 60 and 90 pass, equal angles pass, and 90 and 60
    // are refused.
    if (insideDegrees < 0 || outsideDegrees > 360 || insideDegrees > outsideDegrees)
        return Error { call,
                       "cone angles " + std::to_string(insideDegrees) + " and "
                               + std::to_string(outsideDegrees)
                               + " must lie in 0..360 with inside <= outside" };
    SourceState &s = *state_;
    // Both angles are set under one error check, so a failure of either is reported under the
    // inner angle's name.
    return WithContext(*s.device, "alSourcef(AL_CONE_INNER_ANGLE)", [&] {
        alSourcef(s.source, AL_CONE_INNER_ANGLE, static_cast<float>(insideDegrees));
        alSourcef(s.source, AL_CONE_OUTER_ANGLE, static_cast<float>(outsideDegrees));
    });
}

Status DirectSound3DBuffer8::SetConeOutsideVolume(std::int32_t hundredthsOfDb, std::int32_t apply)
{
    if (Status status = CheckApply("SetConeOutsideVolume", apply); !status)
        return status;
    if (Status status = CheckVolume("SetConeOutsideVolume", hundredthsOfDb); !status)
        return status;
    SourceState &s = *state_;
    return WithContext(*s.device, "alSourcef(AL_CONE_OUTER_GAIN)", [&] {
        // The engine takes a linear factor, so the volume is converted here just as in SetVolume.
        // It applies to listeners outside the outer cone angle.
        alSourcef(s.source, AL_CONE_OUTER_GAIN, VolumeToGain(hundredthsOfDb));
    });
}

Status DirectSound3DBuffer8::SetPosition(float x, float y, float z, std::int32_t apply)
{
    if (Status status = CheckApply("SetPosition", apply); !status)
        return status;
    return WriteSourceVector(*state_, AL_POSITION, "SetPosition", { x, y, z });
}

// Velocity only feeds the Doppler shift. It does not move the source, so the caller still has to
// update the position.
Status DirectSound3DBuffer8::SetVelocity(float x, float y, float z, std::int32_t apply)
{
    if (Status status = CheckApply("SetVelocity", apply); !status)
        return status;
    return WriteSourceVector(*state_, AL_VELOCITY, "SetVelocity", { x, y, z });
}

Status DirectSound3DBuffer8::SetConeOrientation(float x, float y, float z, std::int32_t apply)
{
    if (Status status = CheckApply("SetConeOrientation", apply); !status)
        return status;
    // OpenAL reads a zero direction as "no cone at all".
    if (Vector3 { x, y, z } == Vector3 {})
        return Error { "SetConeOrientation", "the cone orientation must not be zero" };
    // The direction is passed on at the length given. Of the three vectors, only this one refuses
    // zero, because a zero position or velocity is meaningful.
    return WriteSourceVector(*state_, AL_DIRECTION, "SetConeOrientation", { x, y, z });
}

Result<Vector3> DirectSound3DBuffer8::GetPosition() const
{
    return ReadSourceVector(*state_, AL_POSITION, "alGetSourcefv(AL_POSITION)");
}

Result<Vector3> DirectSound3DBuffer8::GetVelocity() const
{
    return ReadSourceVector(*state_, AL_VELOCITY, "alGetSourcefv(AL_VELOCITY)");
}

Result<Vector3> DirectSound3DBuffer8::GetConeOrientation() const
{
    return ReadSourceVector(*state_, AL_DIRECTION, "alGetSourcefv(AL_DIRECTION)");
}

// The engine keeps the angles as floats, so they are rounded to the nearest degree; a plain cast
// would turn 89.9999 into 89.
Result<ConeAngles> DirectSound3DBuffer8::GetConeAngles() const
{
    SourceState &s = *state_;
    return ReadWithContext<ConeAngles>(*s.device, "alGetSourcef(AL_CONE_INNER_ANGLE)", [&] {
        float inside = 0;
        float outside = 0;
        alGetSourcef(s.source, AL_CONE_INNER_ANGLE, &inside);
        alGetSourcef(s.source, AL_CONE_OUTER_ANGLE, &outside);
        return ConeAngles { static_cast<std::int32_t>(std::lround(inside)),
                            static_cast<std::int32_t>(std::lround(outside)) };
    });
}

// Reads the engine's linear gain and converts it back, the reverse of SetConeOutsideVolume.
Result<std::int32_t> DirectSound3DBuffer8::GetConeOutsideVolume() const
{
    SourceState &s = *state_;
    return ReadWithContext<std::int32_t>(*s.device, "alGetSourcef(AL_CONE_OUTER_GAIN)", [&] {
        float gain = 0;
        alGetSourcef(s.source, AL_CONE_OUTER_GAIN, &gain);
        return GainToVolume(gain);
    });
}

} // namespace sound
