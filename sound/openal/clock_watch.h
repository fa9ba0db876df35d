// When a real-time output counts as lost because its mixing clock stopped: the rule, and the
// watch that applies it look after look.
#pragma once

#include <cstdint>
#include <optional>

namespace sound {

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

/// How long after a stall a second look must come to tell a stopped output from a pause.
inline constexpr std::int64_t kStallConfirmNs = 1'000'000'000;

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

/// What a look after a stall says: nothing yet when it comes less than kStallConfirmNs after
/// the look that saw the stall; otherwise true when the clock still stands (the output is
/// gone) and false when it ran on at half of real time or more (the stall was a pause).
/// Stopping the process (Ctrl+Z, a debugger), suspending the machine or starving the CPU
/// stops the clock as a dead server does, but only a dead server keeps it stopped.
constexpr std::optional<bool> StallConfirmed(const ClockReading &stalledAt,
                                             const ClockReading &later)
{
    const std::int64_t wall = later.wallNs - stalledAt.wallNs;
    if (wall < kStallConfirmNs)
        return std::nullopt;
    return later.deviceNs - stalledAt.deviceNs < wall / 2;
}

/// Applies the rule to a device's looks at its clock, from its opening or reset on.
class ClockWatch
{
public:
    /// Starts afresh from a look taken at opening or after a reset (none: nothing to watch).
    void Restart(std::optional<ClockReading> start);
    /// Takes one more look; true once the output counts as lost, and from then on.
    bool Look(const ClockReading &now);
    bool Lost() const { return lost_; }

private:
    std::optional<ClockReading> start_;
    /// The last look once the clock runs, compared with at the next look.
    std::optional<ClockReading> seen_;
    /// The look that saw a stall still to be confirmed.
    std::optional<ClockReading> stalledAt_;
    bool lost_ = false;
};

} // namespace sound
