// The owning handle of one OpenAL device with its context, shared by every object made on it.
#pragma once

#include "clock_watch.h"
#include "status.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sound {

class OpenAlSource;

/// Owns an OpenAL device and its context; destroyed when the last object using it goes. Its
/// state is set by its own functions alone; the raw handles are for the OpenAL calls made on it.
class OpenAlDevice
{
public:
    OpenAlDevice(const OpenAlDevice &) = delete;
    OpenAlDevice &operator=(const OpenAlDevice &) = delete;
    ~OpenAlDevice();

    /// The output of that name as the engine lists it, or the user's default output when the
    /// name is empty, through OpenAL Soft's usual backends; rendering through HRTF or not from
    /// the start, as RequestHrtf would make it.
    static base::Result<std::shared_ptr<OpenAlDevice>> OpenOutput(const std::string &name,
                                                                  bool hrtf = false);
    /// A device that renders stereo float at the given rate into memory on request.
    static base::Result<std::shared_ptr<OpenAlDevice>> OpenLoopback(int sampleRate,
                                                                    bool hrtf = false);

    /// True once the output has gone away (sound server stopped, device removed): OpenAL
    /// reports the device disconnected, or the mixing clock of a real-time device stopped
    /// while time went on and a later look found it still stopped (ClockWatch). OpenAL Soft
    /// 1.24's PipeWire backend reports no disconnect when the server dies; its clock just
    /// stops. Each call takes a look at the clock. Once lost, always lost.
    bool LookForLoss();
    /// Fails once the output has gone away (a look, as LookForLoss).
    base::Status CheckOutput();

    /// Resets the device so that it renders through HRTF or not. The engine may still
    /// refuse HRTF (user settings, output format); that is not a failure.
    base::Status RequestHrtf(bool enabled);

    /// The HRTF data sets the engine offers for this device, in its order.
    base::Result<std::vector<std::string>> HrtfDataSets() const;
    /// Asks for that data set (by name; empty for the engine's choice) whenever HRTF is on,
    /// from the next request on. Refused when the engine does not offer it for this device.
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

    /// The engine's device, for the ALC calls made on it.
    ALCdevice *Handle() const { return device_; }
    /// The device's one context, to make current for the AL calls made on its objects.
    ALCcontext *Context() const { return context_; }
    /// The rate a loopback device renders at; empty for a device on an output.
    std::optional<int> LoopbackRate() const { return loopbackRate_; }
    bool IsLoopback() const { return loopbackRate_.has_value(); }
    /// What the last reset asked of HRTF; empty until the first request.
    std::optional<bool> HrtfRequested() const { return hrtfRequested_; }
    /// The name the device was opened by; empty for the engine's default output.
    const std::string &OpenedAs() const { return openedAs_; }
    /// The HRTF data set asked for whenever HRTF is; empty for the engine's own choice.
    const std::string &ChosenHrtfDataSet() const { return hrtfDataSet_; }

private:
    /// Made by OpenOutput and OpenLoopback alone.
    OpenAlDevice() = default;
    base::Status createContext(const ALCint *attributes);
    /// The index the engine knows the chosen data set by.
    base::Result<int> hrtfDataSetIndex(const char *operation) const;
    std::optional<ClockReading> readClock() const;
    /// Starts watching the mixing clock afresh, as after opening or a reset.
    void watchClock();

    ALCdevice *device_ = nullptr;
    ALCcontext *context_ = nullptr;
    std::optional<int> loopbackRate_;
    std::optional<bool> hrtfRequested_;
    std::string openedAs_;
    std::string hrtfDataSet_;
    std::vector<std::weak_ptr<OpenAlSource>> sources_;
    /// The listener's rolloff factor: OpenAL keeps one per source, we keep it per device.
    float rolloff_ = 1.0f;
    ClockWatch clock_;
    bool disconnected_ = false;
};

} // namespace sound
