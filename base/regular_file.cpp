// Opening a file for reading only when it is a regular file.
#include "regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

namespace base {

// Opens the path first, then checks its type with fstat on the descriptor, so the answer concerns
// the very file held open even if the path is replaced meanwhile. A rejected file is closed at
// once and leaves only the problem and any errno, which Why() words. An fd_ of -1 means nothing to
// close.
RegularFile RegularFile::Open(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return { FileProblem::CannotOpen, errno };
    RegularFile file(FileProblem::None, 0);
    file.fd_ = fd;
    if (::fstat(fd, &file.status_) != 0) {
        // Saved before closing, since close can overwrite errno.
        const int reason = errno;
        file.closeFile();
        return { FileProblem::CannotExamine, reason };
    }
    if (S_ISDIR(file.status_.st_mode)) {
        file.closeFile();
        return { FileProblem::Directory, 0 };
    }
    if (!S_ISREG(file.status_.st_mode)) {
        file.closeFile();
        return { FileProblem::NotRegular, 0 };
    }
    return file;
}

Error RegularFile::Why() const
{
    assert(problem_ != FileProblem::None);
    switch (problem_) {
    case FileProblem::None:
        break;
    case FileProblem::CannotOpen:
        return { "open", std::strerror(error_) };
    case FileProblem::CannotExamine:
        return { "fstat", std::strerror(error_) };
    case FileProblem::Directory:
        // Opening a directory read-only succeeds, so no errno was stored; EISDIR supplies the
        // wording.
        return { "open", std::strerror(EISDIR) };
    case FileProblem::NotRegular:
        return { "open", "Not a regular file" };
    }
    // Reached for None when NDEBUG removes the assert.
    return { "open", "no problem" };
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      problem_(other.problem_),
      error_(other.error_),
      status_(other.status_)
{ }

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    // Without this test, a self-move would close the descriptor it should keep.
    if (this != &other) {
        closeFile();
        fd_ = std::exchange(other.fd_, -1);
        problem_ = other.problem_;
        error_ = other.error_;
        status_ = other.status_;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    closeFile();
}

int RegularFile::Release()
{
    // The -1 left behind keeps the destructor from closing the caller's descriptor.
    return std::exchange(fd_, -1);
}

void RegularFile::closeFile()
{
    // Only read from: closing cannot lose anything, so its outcome changes nothing.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace base
