// What the engine tells of the system's outputs while the program runs: the default output
// changed, an output came or went (OpenAL Soft 1.24's ALC_SOFT_system_events).
#pragma once

#include "status.h"

#include <memory>
#include <vector>

namespace sound {

enum class OutputEvent {
    DefaultChanged,
    Added,
    Removed,
};

/// Listens to the engine's output events. The engine calls from a thread of its own; the
/// events wait here and a file descriptor becomes readable, for the window's thread to take
/// them in its own event loop. One listens at a time.
// An interface whole in this header: the program loads the engine's code on first use and does
// not link it, so it reaches the listener through the object alone (its type information too).
class OutputEvents
{
public:
    virtual ~OutputEvents() = default;
    OutputEvents(const OutputEvents &) = delete;
    OutputEvents &operator=(const OutputEvents &) = delete;

    /// Readable while events wait.
    virtual int ReadableFd() const = 0;
    /// The events that came since the last call, oldest first.
    virtual std::vector<OutputEvent> Take() = 0;

protected:
    OutputEvents() = default;
};

/// Starts listening; null when the engine tells nothing of its outputs (OpenAL Soft 1.19).
base::Result<std::unique_ptr<OutputEvents>> StartOutputEvents();

} // namespace sound
