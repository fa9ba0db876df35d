/*
 * Repeats the system's partial or interrupted transfers until all bytes are through, and closes an
 * owned descriptor.
 */
#include "file_descriptor.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace base {

void Descriptor::Close()
{
    // After Keep or an earlier Close this is -1, so the destructor closes nothing.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int WriteAll(int fd, std::span<const unsigned char> bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        // A write may be partial: 60 of 100 bytes taken leaves 40 for the next round.
        bytes = bytes.subspan(std::size_t(wrote));
    }
    return 0;
}

int ReadAll(int fd, std::vector<unsigned char> &bytes)
{
    std::array<unsigned char, 65536> chunk {};
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes appended before the failure stay in the vector.
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
}

} // namespace base
