// The engine's output events, handed from its thread to whoever reads the descriptor.
#include "output_events.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace sound {

namespace {

// Shared with the engine's thread.
std::mutex gMutex;
// Filled by Received and emptied by Take or the listener's destructor, in order of arrival;
// touched only with gMutex held.
std::vector<OutputEvent> gWaiting;
// The descriptor of the one listener, or -1 while nobody listens; it doubles as the claim that
// keeps a second listener out.
int gFd = -1;

#ifdef ALC_SOFT_system_events
// Reads errno, so call it straight after the failed call, before anything else can change it.
base::Error SystemFailure(const char *call)
{
    return base::Error { call, std::strerror(errno) };
}

void ALC_APIENTRY Received(ALCenum eventType, ALCenum deviceType, ALCdevice * /*device*/,
                           ALCsizei /*length*/, const ALCchar * /*message*/,
                           void * /*userParam*/) noexcept
{
    if (deviceType != ALC_PLAYBACK_DEVICE_SOFT)
        return;
    OutputEvent event = OutputEvent::Added;
    switch (eventType) {
    case ALC_EVENT_TYPE_DEFAULT_DEVICE_CHANGED_SOFT:
        event = OutputEvent::DefaultChanged;
        break;
    case ALC_EVENT_TYPE_DEVICE_ADDED_SOFT:
        event = OutputEvent::Added;
        break;
    case ALC_EVENT_TYPE_DEVICE_REMOVED_SOFT:
        event = OutputEvent::Removed;
        break;
    default:
        return;
    }
    const std::lock_guard lock(gMutex);
    // An event that comes after the listener gave up its claim is dropped. The write below stays
    // under the lock, so the destructor cannot close the descriptor in the middle of it.
    if (gFd < 0)
        return;
    gWaiting.push_back(event);
    // An eventfd adds up what is written: three events leave 3, and a single read returns 3 and
    // resets it to 0. Hence Take empties the whole queue at once.
    const std::uint64_t one = 1;
    // The counter only wakes the reader; a full counter still wakes it.
    [[maybe_unused]] const ssize_t written = write(gFd, &one, sizeof one);
}

constexpr ALCenum kEvents[]
        = { ALC_EVENT_TYPE_DEFAULT_DEVICE_CHANGED_SOFT, ALC_EVENT_TYPE_DEVICE_ADDED_SOFT,
            ALC_EVENT_TYPE_DEVICE_REMOVED_SOFT };

// The extension's functions, which OpenAL Soft 1.24 does not export by name.
struct Functions
{
    LPALCEVENTCONTROLSOFT control = nullptr;
    LPALCEVENTCALLBACKSOFT callback = nullptr;
};

// Either pointer may be null, and both are without the extension; callers check the two before
// use.
Functions Find()
{
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_system_events") != ALC_TRUE)
        return {};
    return {
        reinterpret_cast<LPALCEVENTCONTROLSOFT>(alcGetProcAddress(nullptr, "alcEventControlSOFT")),
        reinterpret_cast<LPALCEVENTCALLBACKSOFT>(alcGetProcAddress(nullptr, "alcEventCallbackSOFT"))
    };
}
#endif

/// The listener: its descriptor, and the engine's callback while it is the one listening.
class EngineOutputEvents final : public OutputEvents
{
public:
    explicit EngineOutputEvents(int fd) : fd_(fd) { }
    ~EngineOutputEvents() override;
    EngineOutputEvents(const EngineOutputEvents &) = delete;
    EngineOutputEvents &operator=(const EngineOutputEvents &) = delete;

    int ReadableFd() const override { return fd_; }
    std::vector<OutputEvent> Take() override;

private:
    int fd_ = -1;
};

EngineOutputEvents::~EngineOutputEvents()
{
    // Stays false for an object refused in StartOutputEvents: with gFd at 5 and its own descriptor
    // 6, it closes 6 and leaves the other's queue and callback alone.
    bool listening = false;
    {
        const std::lock_guard lock(gMutex);
        listening = gFd == fd_;
        if (listening) {
            gFd = -1;
            gWaiting.clear();
        }
    }
#ifdef ALC_SOFT_system_events
    const Functions found = Find();
    if (listening && found.control && found.callback) {
        found.control(static_cast<ALCsizei>(std::size(kEvents)), kEvents, ALC_FALSE);
        found.callback(nullptr, nullptr);
    }
#endif
    close(fd_);
}

std::vector<OutputEvent> EngineOutputEvents::Take()
{
    // The counter is reset before the queue is taken. An event landing in between costs one empty
    // Take later; in the reverse order its wake-up would be swallowed while it still waited.
    std::uint64_t count = 0;
    // Nothing to read is no failure: the descriptor is non-blocking.
    [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
    const std::lock_guard lock(gMutex);
    return std::exchange(gWaiting, {});
}

} // namespace

base::Result<std::unique_ptr<OutputEvents>> StartOutputEvents()
{
#ifdef ALC_SOFT_system_events
    const Functions found = Find();
    if (!found.control || !found.callback)
        return std::unique_ptr<OutputEvents>();
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return SystemFailure("eventfd");
    // From here the object owns the descriptor, so each early return below closes it through the
    // destructor.
    std::unique_ptr<OutputEvents> events = std::make_unique<EngineOutputEvents>(fd);
    {
        const std::lock_guard lock(gMutex);
        if (gFd >= 0)
            return base::Error { "alcEventCallbackSOFT", "the output events are already heard" };
        // Claimed before the callback is set, as Received drops events while gFd is negative.
        gFd = fd;
    }
    found.callback(Received, nullptr);
    if (found.control(static_cast<ALCsizei>(std::size(kEvents)), kEvents, ALC_TRUE) != ALC_TRUE)
        return base::Error { "alcEventControlSOFT", "the engine does not tell these events" };
    return events;
#else
    return std::unique_ptr<OutputEvents>();
#endif
}

} // namespace sound
