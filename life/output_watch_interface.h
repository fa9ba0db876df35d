// What keeps an eye on the sound output while a scene plays on one.
#pragma once

#include "status.h"

namespace life {

/// Looks at the output once a second, and hears the engine's output events where the engine
/// tells them; each look or event reaches SceneLife through whoever made the watch. The window's
/// watch runs on its event loop; a test's is driven by hand.
class OutputWatch
{
public:
    virtual ~OutputWatch() = default;
    OutputWatch(const OutputWatch &) = delete;
    OutputWatch &operator=(const OutputWatch &) = delete;

    /// Starts looking, and listening to the engine's events the first time; a failure to listen
    /// is returned, and the looks go on without them.
    virtual base::Status Start() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    /// Whether the engine's events are heard.
    virtual bool HearsEvents() const = 0;

protected:
    OutputWatch() = default;
};

} // namespace life
