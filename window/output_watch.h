// The window's watch on the sound output: a look once a second on its event loop, and the
// engine's output events where it tells them.
#pragma once

#include "output_events.h"
#include "output_watch_interface.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace window {

/// Calls look() once a second while running, and events() as soon as the engine tells of an
/// output change; both on the window's thread. Nothing runs while it is stopped.
class OutputWatch : public QObject, public life::OutputWatch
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

    base::Status Start() override;
    void Stop() override;
    bool Running() const override { return timer_.isActive(); }
    bool HearsEvents() const override { return events_ != nullptr; }

private:
    Hooks hooks_;
    QTimer timer_;
    std::unique_ptr<sound::OutputEvents> events_;
    QSocketNotifier *notifier_ = nullptr;
    bool listened_ = false;
};

} // namespace window
