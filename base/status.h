// Success or failure of one call, and the value it produced: the error type of every level.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

/// What kind of failure an error is: the caller's next step can depend on it.
enum class ErrorKind {
    /// A call failed; the device, if any, still plays.
    Failed,
    /// The device's output is gone (the sound server stopped, the device was removed): every
    /// later call on it fails the same way. The sound may come back on a new device.
    OutputLost,
    /// No output could be opened at all: no sound server answers and no device is there.
    NoOutput,
    /// The output chosen by name cannot be opened (unplugged, no longer offered); the default
    /// output may still be there.
    Gone,
    /// The engine turned a request down (an HRTF data set it does not offer, a list it cannot
    /// give); what was there before still plays.
    Refused,
    /// A file asked for cannot be used: it is not one that can be read (a sound, an HRTF data
    /// set), it is too long, or it is gone.
    BadFile,
};

/// What went wrong: the call that failed and why, in words a user can read, its kind, and what
/// of the user's it is about where it is about one thing (a file's path).
struct Error
{
    std::string call;
    std::string reason;
    ErrorKind kind = ErrorKind::Failed;
    std::string subject = {};

    std::string Describe() const
    {
        return call + " failed: " + (subject.empty() ? "" : "'" + subject + "': ") + reason;
    }
    /// The same failure, named for the operation that ran into it.
    Error ForOperation(std::string operation) const
    {
        return { std::move(operation), reason, kind, subject };
    }
};

/// The outcome of a call that produces nothing but success or failure.
class [[nodiscard]] Status
{
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) { }

    static Status Ok() { return {}; }

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error &error() const
    {
        assert(error_);
        // Asking a success for its error is the caller's fault, which the assert catches.
        return *error_; // NOLINT(bugprone-unchecked-optional-access)
    }

private:
    std::optional<Error> error_;
};

/// The outcome of a call that produces a value on success.
template<typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : state_(std::move(value)) { }
    Result(Error error) : state_(std::move(error)) { }

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T &value()
    {
        assert(ok());
        return std::get<T>(state_);
    }
    const T &value() const
    {
        assert(ok());
        return std::get<T>(state_);
    }
    const Error &error() const
    {
        assert(!ok());
        return std::get<Error>(state_);
    }
    /// The failure alone, to pass up from a function that returns Status.
    Status status() const { return ok() ? Status::Ok() : Status(error()); }

private:
    std::variant<T, Error> state_;
};

} // namespace base
