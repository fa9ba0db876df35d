// A file descriptor owned by one object, and whole reads and writes on one.
#pragma once

#include <span>
#include <utility>
#include <vector>

namespace base {

/// A descriptor closed when it goes out of scope, unless kept.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { Close(); }

    int Fd() const { return fd_; }
    /// Hands the descriptor over: the caller closes it from then on.
    int Keep() { return std::exchange(fd_, -1); }
    void Close();

private:
    int fd_;
};

/// Writes all of bytes, again after an interrupted call: 0, or the errno of the failure.
int WriteAll(int fd, std::span<const unsigned char> bytes);

/// Reads to the end, again after an interrupted call, appending to bytes: 0, or the errno of
/// the failure.
int ReadAll(int fd, std::vector<unsigned char> &bytes);

} // namespace base
