// Opening, resetting and closing an OpenAL device and its context.
#include "openal_device.h"

#include "checked_calls.h"
#include "live_objects.h"
#include "openal_context.h"
#include "openal_source.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

namespace sound {

using openal::ContextGuard;
using openal::LiveKind;

namespace {

// In metres per second, so positions and velocities given to this layer count as metres.
// createContext sets it on each context it makes.
constexpr float kSpeedOfSound = 343.3f;

} // namespace

// Also cleans up after an open that failed halfway: OpenOutput and OpenLoopback drop their
// half-made object on an error, so there may be a device without a context, or neither. Each
// handle is therefore tested on its own.
OpenAlDevice::~OpenAlDevice()
{
    if (context_) {
        // Never leave a destroyed context current; another device's context stays as it is.
        if (alcGetCurrentContext() == context_)
            alcMakeContextCurrent(nullptr);
        // The context goes before its device, since alcCloseDevice refuses a device that still has
        // contexts.
        alcDestroyContext(context_);
        openal::CountDestroyed(LiveKind::Context);
    }
    if (device_) {
        alcCloseDevice(device_);
        openal::CountDestroyed(LiveKind::Device);
    }
}

base::Result<std::shared_ptr<OpenAlDevice>> OpenAlDevice::OpenOutput(const std::string &name,
                                                                     bool hrtf)
{
    std::shared_ptr<OpenAlDevice> state(new OpenAlDevice);
    alcGetError(nullptr);
    // A null name asks OpenAL for the default output; an empty string is turned into null here.
    state->device_ = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!state->device_) {
        // OpenAL's own error code here is a generic one that says nothing of the cause.
        alcGetError(nullptr);
        // A device chosen by name may have gone; the default output still may be there.
        if (!name.empty())
            return base::Error { "alcOpenDevice",
                                 "the output device \"" + name
                                         + "\" could not be opened: it was unplugged, or its "
                                           "sound server stopped or no longer offers it",
                                 base::ErrorKind::Gone };
        return base::Error { "alcOpenDevice", "no audio output device could be opened",
                             base::ErrorKind::NoOutput };
    }
    // Counted as soon as the handle is held, because the destructor counts a destroyed device
    // whenever device_ is set, even if a later step of opening fails.
    openal::CountCreated(LiveKind::Device);
    state->openedAs_ = name;
    // Made rendering as asked (by default with HRTF off, the layer's default rendering), so
    // that a buffer that asks for the same needs no reset of the device.
    const bool canAskHrtf = alcIsExtensionPresent(state->device_, "ALC_SOFT_HRTF") == ALC_TRUE;
    // Attributes are pairs of key and value, ended by a single zero. Without the extension no list
    // is passed at all, and the context gets the engine's defaults.
    const ALCint asked[] = { ALC_HRTF_SOFT, hrtf ? ALC_TRUE : ALC_FALSE, 0 };
    if (base::Status status = state->createContext(canAskHrtf ? asked : nullptr); !status)
        return status.error();
    // Recorded only once the context exists, and also where the extension is missing. RequestHrtf
    // compares against it and returns early when nothing would change.
    state->hrtfRequested_ = hrtf;
    state->watchClock();
    return state;
}

base::Result<std::shared_ptr<OpenAlDevice>> OpenAlDevice::OpenLoopback(int sampleRate, bool hrtf)
{
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
        return base::Error { "alcIsExtensionPresent",
                             "OpenAL has no loopback devices (ALC_SOFT_loopback)" };
    if (sampleRate <= 0)
        return base::Error { "alcLoopbackOpenDeviceSOFT",
                             "loopback sample rate " + std::to_string(sampleRate)
                                     + " is not positive" };
    std::shared_ptr<OpenAlDevice> state(new OpenAlDevice);
    // Clears an older error held for "no device", so that the reason AlcFailure reads below
    // belongs to this open.
    alcGetError(nullptr);
    state->device_ = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!state->device_)
        return openal::AlcFailure(nullptr, "alcLoopbackOpenDeviceSOFT");
    openal::CountCreated(LiveKind::Device);
    // Set before the context is made; from here on the object counts as a loopback device, which
    // readClock never watches and whose format RequestHrtf repeats.
    state->loopbackRate_ = sampleRate;
    if (alcIsRenderFormatSupportedSOFT(state->device_, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)
        != ALC_TRUE)
        return base::Error { "alcIsRenderFormatSupportedSOFT",
                             "stereo float at " + std::to_string(sampleRate)
                                     + " Hz is not a loopback format OpenAL can render" };
    // A loopback device has no output to take a format from, so rate, channels and sample type
    // must all be stated, matching what was just found to be supported.
    const ALCint attributes[] = { ALC_FREQUENCY,
                                  sampleRate,
                                  ALC_FORMAT_CHANNELS_SOFT,
                                  ALC_STEREO_SOFT,
                                  ALC_FORMAT_TYPE_SOFT,
                                  ALC_FLOAT_SOFT,
                                  ALC_HRTF_SOFT,
                                  hrtf ? ALC_TRUE : ALC_FALSE,
                                  0 };
    if (base::Status status = state->createContext(attributes); !status)
        return status.error();
    state->hrtfRequested_ = hrtf;
    return state;
}

base::Status OpenAlDevice::createContext(const ALCint *attributes)
{
    base::Result<ALCcontext *> context = openal::CreateContext(device_, attributes);
    if (!context)
        return context.error();
    // Stored and counted before the steps below, any of which may fail; the destructor then
    // releases the context.
    context_ = context.value();
    openal::CountCreated(LiveKind::Context);

    // The law and constants the layer promises, set rather than assumed.
    ContextGuard guard(context_);
    if (base::Status status = openal::CheckCurrent(guard); !status)
        return status;
    // Gain is reference / (reference + rolloff * (distance - reference)), with distance held
    // between the reference and maximum distances. With reference 1 and rolloff 1, a source at
    // distance 4 plays at 1/4, and one at 0.5 counts as at 1 and plays at full gain.
    if (base::Status status = openal::DistanceModel(AL_INVERSE_DISTANCE_CLAMPED); !status)
        return status;
    if (base::Status status = openal::SpeedOfSound(kSpeedOfSound); !status)
        return status;
    return openal::DopplerFactor(1.0f);
}

base::Status OpenAlDevice::RequestHrtf(bool enabled)
{
    // An empty hrtfRequested_ equals neither true nor false, so after ChooseHrtfDataSet has
    // emptied it the reset below is made whatever is asked.
    if (hrtfRequested_ == enabled)
        return base::Status::Ok();
    if (alcIsExtensionPresent(device_, "ALC_SOFT_HRTF") != ALC_TRUE) {
        // Without the extension there is only panning, which is what "off" asks for.
        hrtfRequested_ = enabled;
        return base::Status::Ok();
    }
    const ALCint hrtf = enabled ? ALC_TRUE : ALC_FALSE;
    std::vector<ALCint> attributes { ALC_HRTF_SOFT, hrtf };
    // The set is kept by name and its index looked up at each request. Turning HRTF off skips the
    // lookup, so it works even if the chosen set is no longer offered.
    if (enabled && !hrtfDataSet_.empty()) {
        base::Result<int> index = hrtfDataSetIndex("alcResetDeviceSOFT");
        if (!index)
            return index.error();
        attributes.insert(attributes.end(), { ALC_HRTF_ID_SOFT, index.value() });
    }
    if (loopbackRate_) {
        // A loopback device forgets its format unless the reset repeats it.
        attributes.insert(attributes.end(),
                          { ALC_FREQUENCY, *loopbackRate_, ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT });
    }
    // The ending zero must come after all pairs. Turning HRTF on with set 2 on a 48000 Hz loopback
    // device gives HRTF on, id 2, frequency 48000, stereo, float, 0.
    attributes.push_back(0);
    if (base::Status status = openal::ResetDevice(device_, attributes.data()); !status)
        return status;
    // Left unchanged when the reset fails, so asking for the same again tries again.
    hrtfRequested_ = enabled;
    // The reset restarts the output, which may again take a while to pull samples.
    watchClock();
    return base::Status::Ok();
}

base::Result<std::vector<std::string>> OpenAlDevice::HrtfDataSets() const
{
    std::vector<std::string> names;
    // No extension means no sets to offer: an empty list, not a failure.
    if (alcIsExtensionPresent(device_, "ALC_SOFT_HRTF") != ALC_TRUE)
        return names;
    ALCint count = 0;
    if (base::Status status = openal::GetIntegerv(device_, ALC_NUM_HRTF_SPECIFIERS_SOFT, count);
        !status)
        return status.error();
    // A name's place in the list is the engine's index for it, which hrtfDataSetIndex relies on.
    // So no entry may be skipped or sorted, and one that cannot be read fails the whole call.
    for (ALCint i = 0; i < count; ++i) {
        std::string name;
        if (base::Status status = openal::GetStringi(device_, ALC_HRTF_SPECIFIER_SOFT, i, name);
            !status)
            return status.error();
        names.push_back(std::move(name));
    }
    return names;
}

// operation is the call the error is to name, as both RequestHrtf and ChooseHrtfDataSet look names
// up here. If two sets share a name, the first is taken.
base::Result<int> OpenAlDevice::hrtfDataSetIndex(const char *operation) const
{
    base::Result<std::vector<std::string>> names = HrtfDataSets();
    if (!names)
        return names.error();
    const std::vector<std::string> &offered = names.value();
    for (std::size_t i = 0; i < offered.size(); ++i) {
        if (offered[i] == hrtfDataSet_)
            return static_cast<int>(i);
    }
    std::string list;
    for (const std::string &name : offered)
        list += (list.empty() ? "" : ", ") + ("\"" + name + "\"");
    return base::Error { operation,
                         "the HRTF data set \"" + hrtfDataSet_
                                 + "\" is not among those the engine offers for this output ("
                                 + (list.empty() ? std::string("none") : list) + ")",
                         base::ErrorKind::Refused };
}

base::Status OpenAlDevice::ChooseHrtfDataSet(const std::string &name)
{
    if (name == hrtfDataSet_)
        return base::Status::Ok();
    // Stored before it is checked, because hrtfDataSetIndex searches for the member; a refused
    // name is replaced by the previous one. An empty name needs no lookup.
    const std::string previous = std::exchange(hrtfDataSet_, name);
    if (!name.empty()) {
        if (base::Result<int> index = hrtfDataSetIndex("ChooseHrtfDataSet"); !index) {
            hrtfDataSet_ = previous;
            return index.error();
        }
    }
    // The next request resets the device, even if it asks for HRTF again.
    hrtfRequested_.reset();
    return base::Status::Ok();
}

std::optional<ClockReading> OpenAlDevice::readClock() const
{
    // A loopback device mixes only when asked: its clock says nothing of an output.
    if (loopbackRate_ || !device_
        || alcIsExtensionPresent(device_, "ALC_SOFT_device_clock") != ALC_TRUE)
        return std::nullopt;
    ALCint64SOFT clock = 0;
    // Drops any older error, so the check after the query speaks of the query alone.
    alcGetError(device_);
    alcGetInteger64vSOFT(device_, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    if (alcGetError(device_) != ALC_NO_ERROR)
        return std::nullopt;
    // Taken right after the device clock, and in nanoseconds like it, so the two can be compared.
    // The steady clock does not jump when the system time is changed.
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return ClockReading { clock,
                          std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count() };
}

void OpenAlDevice::watchClock()
{
    clock_.Restart(readClock());
}

bool OpenAlDevice::LookForLoss()
{
    // A loss once found is final, and the engine is not asked again.
    if (disconnected_ || clock_.Lost())
        return true;
    if (!openal::IsConnected(device_)) {
        disconnected_ = true;
        return true;
    }
    const std::optional<ClockReading> now = readClock();
    // Without a clock reading, only the connection state can show a loss.
    return now && clock_.Look(*now);
}

base::Status OpenAlDevice::CheckOutput()
{
    if (!LookForLoss())
        return base::Status::Ok();
    // LookForLoss has just run, so disconnected_ tells which of the two signs gave the loss away.
    return base::Error { disconnected_ ? "alcGetIntegerv(ALC_CONNECTED)"
                                       : "alcGetInteger64vSOFT(ALC_DEVICE_CLOCK_SOFT)",
                         openal::kLostOutput, base::ErrorKind::OutputLost };
}

void OpenAlDevice::AddSource(const std::shared_ptr<OpenAlSource> &source)
{
    // Keeps the list from growing with every source ever made. Entries are weak because each
    // source holds its device: strong ones would form a cycle and neither would be freed.
    std::erase_if(sources_, [](const std::weak_ptr<OpenAlSource> &s) { return s.expired(); });
    sources_.push_back(source);
}

// The returned pointers keep the sources alive while the caller works through them, so their ids
// stay valid.
std::vector<std::shared_ptr<OpenAlSource>> OpenAlDevice::LiveSources() const
{
    std::vector<std::shared_ptr<OpenAlSource>> live;
    for (const auto &weak : sources_) {
        if (auto source = weak.lock())
            live.push_back(std::move(source));
    }
    return live;
}

base::Status OpenAlDevice::SetRolloff(float factor)
{
    openal::ContextGuard guard(context_);
    if (base::Status status = openal::CheckCurrent(guard); !status)
        return status;
    // A lost device accepts calls without an error, so the loss has to be looked for before the
    // factors are set.
    if (base::Status status = CheckOutput(); !status)
        return status;
    for (const auto &source : LiveSources()) {
        if (base::Status status = openal::Sourcef(source->Id(), AL_ROLLOFF_FACTOR, factor); !status)
            return status;
    }
    // Reached only when every live source took the factor; OpenAlSource::Create reads it for new
    // ones. At reference distance 1, factor 2 gives a source at distance 3 a gain of 1 / (1 + 2 *
    // 2), or 0.2.
    rolloff_ = factor;
    return base::Status::Ok();
}

} // namespace sound
