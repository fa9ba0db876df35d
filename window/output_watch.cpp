// The output watch's timer and the engine's events on the window's thread.
#include "output_watch.h"

#include "sound_module.h"

#include <QSocketNotifier>

#include <utility>

namespace window {

namespace {

// Often enough to follow a server's return within a few seconds, seldom enough to cost nothing.
constexpr int kLookIntervalMs = 1000;

} // namespace

OutputWatch::OutputWatch(QObject *parent, Hooks hooks) : QObject(parent), hooks_(std::move(hooks))
{
    timer_.setInterval(kLookIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { hooks_.look(); });
}

OutputWatch::~OutputWatch() = default;

base::Status OutputWatch::Start()
{
    timer_.start();
    if (listened_)
        return base::Status::Ok();
    listened_ = true;
    const base::Result<sound::Engine *> engine = sound::LoadEngine();
    if (!engine)
        return engine.error();
    base::Result<std::unique_ptr<sound::OutputEvents>> started
            = engine.value()->StartOutputEvents();
    if (!started)
        return started.error();
    events_ = std::move(started.value());
    if (!events_)
        return base::Status::Ok();
    notifier_ = new QSocketNotifier(events_->ReadableFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        const std::vector<sound::OutputEvent> taken = events_->Take();
        if (!taken.empty())
            hooks_.events(taken);
    });
    return base::Status::Ok();
}

void OutputWatch::Stop()
{
    timer_.stop();
}

} // namespace window
