// The program's engine settings in a file in memory, named to the engine by ALSOFT_CONF.
#include "engine_settings.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sound {

namespace {

// OpenAL Soft 1.19 opens PulseAudio streams so that the server may not move them (to a new
// default output, or where the user sends them) unless told otherwise; 1.24 allows it as it
// comes, and is told the same.
constexpr std::string_view kProgramSettings = "[pulse]\nallow-moves = true\n";

// A settings file is a few lines; past this the name is not one (/dev/zero, a log).
constexpr std::size_t kLargestUserFile = std::size_t(1) << 20;

base::Error SystemFailure(std::string call, int error)
{
    return { std::move(call), std::strerror(error) };
}

/// A descriptor closed when it goes out of scope, unless kept.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int Fd() const { return fd_; }
    int Keep() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

/// The whole text of the file named. Opened without blocking, so a pipe or a terminal named
/// in place of a file cannot hold the program at its start.
base::Result<std::string> ReadUserFile(const std::string &path)
{
    const std::string call = "open(\"" + path + "\")";
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Fd() < 0)
        return SystemFailure(call, errno);
    std::string text;
    std::array<char, 4096> chunk {};
    for (;;) {
        const ssize_t got = ::read(file.Fd(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SystemFailure("read(\"" + path + "\")", errno);
        if (got == 0)
            return text;
        text.append(chunk.data(), std::size_t(got));
        if (text.size() > kLargestUserFile)
            return base::Error { "read(\"" + path + "\")", "larger than 1 MiB" };
    }
}

base::Status WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return SystemFailure("write", errno);
        text.remove_prefix(std::size_t(wrote));
    }
    return {};
}

} // namespace

std::string LayeredEngineSettings(std::string_view user)
{
    std::string text(user);
    // The program's section must begin a line of its own.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += kProgramSettings;
    return text;
}

base::Status LayerEngineSettings()
{
    std::string user;
    // The engine reads no file for an empty name.
    const char *named = std::getenv("ALSOFT_CONF");
    if (named && *named != '\0') {
        base::Result<std::string> read = ReadUserFile(named);
        if (!read)
            return read.error();
        user = std::move(read.value());
    }
    Descriptor memory(::memfd_create("virelda-alsoft.conf", MFD_CLOEXEC));
    if (memory.Fd() < 0)
        return SystemFailure("memfd_create", errno);
    if (base::Status written = WriteAll(memory.Fd(), LayeredEngineSettings(user)); !written)
        return written;
    // The engine opens the file by this name; without /proc it could not, and would read
    // none of the user's ALSOFT_CONF either.
    const std::string path = "/proc/self/fd/" + std::to_string(memory.Fd());
    const Descriptor check(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (check.Fd() < 0)
        return SystemFailure("open(\"" + path + "\")", errno);
    if (::setenv("ALSOFT_CONF", path.c_str(), 1) != 0)
        return SystemFailure("setenv", errno);
    // Open for the program's life: the engine reads it at its first call, later on.
    memory.Keep();
    return {};
}

} // namespace sound
