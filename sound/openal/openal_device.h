// The owning handle of one OpenAL device with its context, shared by every object made on it.
#pragma once

#include "status.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sound {

struct OpenAlSource;

/// One look at a real-time device's mixing clock (ALC_DEVICE_CLOCK_SOFT) and at the
/// steady clock, both in nanoseconds.
struct ClockReading
{
    std::int64_t deviceNs = 0;
    std::int64_t wallNs = 0;
};

/// How long an output may take to start pulling samples after it is opened or reset: a
/// PulseAudio null sink waking up holds the clock for up to 2 s.
inline constexpr std::int64_t kOutputStartNs = 3'000'000'000;

/// Whether the mixing clock stood still between two looks: the wall time between them
/// exceeds the clock's advance by more than 1 s or half of that time, whichever is more, and
/// by kOutputStartNs more when the earlier look is from before the output started. A healthy
/// output mixes in real time, only ever a few buffers behind; a sound server starved of CPU
/// was seen mixing at two thirds of real time, which is slow but not lost.
constexpr bool ClockStalled(const ClockReading &earlier, const ClockReading &later, bool sinceStart)
{
    constexpr std::int64_t kSecond = 1'000'000'000;
    const std::int64_t wall = later.wallNs - earlier.wallNs;
    const std::int64_t mixed = later.deviceNs - earlier.deviceNs;
    const std::int64_t allowed
            = (wall / 2 > kSecond ? wall / 2 : kSecond) + (sinceStart ? kOutputStartNs : 0);
    return wall - mixed > allowed;
}

/// Owns an OpenAL device and its context; destroyed when the last object using it goes.
struct OpenAlDevice
{
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    /// Non-zero for a loopback device: the rate it renders at.
    int loopbackRate = 0;
    /// What the last reset asked of HRTF; empty until the first request.
    std::optional<bool> hrtfRequested;
    /// The name the device was opened by; empty for the engine's default output.
    std::string openedAs;
    /// The HRTF data set asked for whenever HRTF is; empty for the engine's own choice.
    std::string hrtfDataSet;

    OpenAlDevice();
    OpenAlDevice(const OpenAlDevice &) = delete;
    OpenAlDevice &operator=(const OpenAlDevice &) = delete;
    ~OpenAlDevice();

    /// The output of that name as the engine lists it, or the user's default output when the
    /// name is empty, through OpenAL Soft's usual backends.
    static base::Result<std::shared_ptr<OpenAlDevice>> OpenOutput(const std::string &name);
    /// A device that renders stereo float at the given rate into memory on request.
    static base::Result<std::shared_ptr<OpenAlDevice>> OpenLoopback(int sampleRate);

    /// True once the output has gone away (sound server stopped, device removed): OpenAL
    /// reports the device disconnected, or the mixing clock of a real-time device stopped
    /// while time went on. OpenAL Soft 1.24's PipeWire backend reports no disconnect when
    /// the server dies; its clock just stops. Once lost, always lost.
    bool OutputLost();
    /// Fails once the output has gone away.
    base::Status CheckOutput();
    /// The handle that owns device, or null for a device not opened here.
    static OpenAlDevice *Owning(ALCdevice *device);

    /// Resets the device so that it renders through HRTF or not. The engine may still
    /// refuse HRTF (user settings, output format); that is not a failure.
    base::Status RequestHrtf(bool enabled);

    /// The HRTF data sets the engine offers for this device, in its order.
    base::Result<std::vector<std::string>> HrtfDataSets() const;
    /// Asks for that data set (by name; empty for the engine's choice) whenever HRTF is on,
    /// from the next request on. Fails when the engine does not offer it for this device.
    base::Status ChooseHrtfDataSet(const std::string &name);

    /// Remembers a source made on this device, for settings that apply to them all.
    void AddSource(const std::shared_ptr<OpenAlSource> &source);
    /// The sources made on this device that are still alive, oldest first.
    std::vector<std::shared_ptr<OpenAlSource>> LiveSources() const;

    /// Sets the rolloff factor of every live source, and of the sources made from then on.
    /// Fails once the output has gone away or when OpenAL refuses; new sources then keep
    /// the factor they had.
    base::Status SetRolloff(float factor);
    /// The factor new sources are made with.
    float Rolloff() const { return rolloff_; }

private:
    base::Status CreateContext(const ALCint *attributes);
    /// The index the engine knows the chosen data set by.
    base::Result<int> HrtfDataSetIndex(const char *operation) const;
    std::optional<ClockReading> ReadClock() const;
    /// Starts watching the mixing clock afresh, as after opening or a reset.
    void WatchClock();

    std::vector<std::weak_ptr<OpenAlSource>> sources_;
    /// The listener's rolloff factor: OpenAL keeps one per source, we keep it per device.
    float rolloff_ = 1.0f;
    /// The mixing clock as it was when watching began (opening, reset). Until a check sees
    /// it run on from here, the output may still be starting: a check compares with this
    /// look and allows the start its time.
    std::optional<ClockReading> clockStart_;
    /// The last look at the clock once it runs, compared with at the next check.
    std::optional<ClockReading> clockSeen_;
    bool clockStalled_ = false;
};

} // namespace sound
