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
class OutputEvents
{
public:
    // Virtual, so that the program, which loads the engine's code on first use and does not
    // link it, reaches them through the object.
    virtual ~OutputEvents();
    OutputEvents(const OutputEvents &) = delete;
    OutputEvents &operator=(const OutputEvents &) = delete;

    /// Readable while events wait.
    int ReadableFd() const { return fd_; }
    /// The events that came since the last call, oldest first.
    virtual std::vector<OutputEvent> Take();

private:
    friend base::Result<std::unique_ptr<OutputEvents>> StartOutputEvents();
    explicit OutputEvents(int fd) : fd_(fd) { }
    int fd_ = -1;
};

/// Starts listening; null when the engine tells nothing of its outputs (OpenAL Soft 1.19).
base::Result<std::unique_ptr<OutputEvents>> StartOutputEvents();

} // namespace sound
