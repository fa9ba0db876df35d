// Keeps an eye on the sound output while the window plays on one: a look once a second, and
// the engine's output events where it tells them.
#pragma once

#include "output_events.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace window {

/// Calls look() once a second while running, and events() as soon as the engine tells of an
/// output change; both on the window's thread. Nothing runs while it is stopped.
class OutputWatch : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void()> look;
        std::function<void(const std::vector<sound::OutputEvent> &)> events;
    };

    OutputWatch(QObject *parent, Hooks hooks);
    ~OutputWatch() override;

    /// Starts looking, and listening to the engine's events (once, on the first start); a
    /// failure to listen is returned, and the looks go on without them.
    base::Status Start();
    void Stop();
    bool Running() const { return timer_.isActive(); }
    /// Whether the engine's events are heard.
    bool HearsEvents() const { return events_ != nullptr; }

private:
    Hooks hooks_;
    QTimer timer_;
    std::unique_ptr<sound::OutputEvents> events_;
    QSocketNotifier *notifier_ = nullptr;
    bool listened_ = false;
};

} // namespace window
