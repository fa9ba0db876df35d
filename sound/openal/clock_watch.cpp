// The mixing clock's watch.
#include "clock_watch.h"

namespace sound {

namespace {

// How far the mixing clock must run on from where watching began before the output counts as
// started: more than its first buffers, which are mixed before it plays.
constexpr std::int64_t kClockRunningNs = 500'000'000;

} // namespace

void ClockWatch::Restart(std::optional<ClockReading> start)
{
    start_ = start;
    seen_.reset();
    stalledAt_.reset();
}

bool ClockWatch::Look(const ClockReading &now)
{
    if (lost_ || !start_)
        return lost_;
    if (stalledAt_) {
        const std::optional<bool> confirmed = StallConfirmed(*stalledAt_, now);
        if (!confirmed)
            return false;
        if (*confirmed) {
            lost_ = true;
            return true;
        }
        // It ran on: a pause, and watching goes on from here.
        stalledAt_.reset();
        seen_ = now;
        return false;
    }
    const bool sinceStart = !seen_;
    if (ClockStalled(sinceStart ? *start_ : *seen_, now, sinceStart)) {
        stalledAt_ = now;
        return false;
    }
    if (!sinceStart || now.deviceNs - start_->deviceNs > kClockRunningNs)
        seen_ = now;
    return false;
}

} // namespace sound
