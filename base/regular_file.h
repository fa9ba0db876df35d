// Opening a file for reading only when it is a regular file, without blocking on the way.
#pragma once

#include "status.h"

#include <sys/stat.h>

namespace base {

/// Why a path could not be opened as a regular file.
enum class FileProblem {
    None, // open: the file is a regular file
    CannotOpen, // open(2) failed; error() says why
    CannotExamine, // fstat(2) failed; error() says why
    Directory,
    NotRegular, // a pipe, a device or a socket
};

/// A regular file opened read-only, or why the path is not one. Opened without blocking, so
/// that a pipe or a device given in place of a file cannot hold the caller; owns the
/// descriptor until Release() and closes it on destruction.
class RegularFile
{
public:
    static RegularFile Open(const char *path);

    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    FileProblem Problem() const { return problem_; }
    /// The errno of CannotOpen and CannotExamine; 0 otherwise.
    int error() const { return error_; }
    /// Why the path is not open, as the call that found it says it: { "fstat", "Input/output
    /// error" }, { "open", "Is a directory" }. Only when Problem() is not None.
    Error Why() const;
    /// What fstat said of the open file; meaningful only when Problem() is None.
    const struct stat &status() const { return status_; }
    /// Hands the descriptor to the caller, who closes it from then on; -1 if none is open.
    int Release();

private:
    RegularFile(FileProblem problem, int error) : problem_(problem), error_(error) { }
    void closeFile();

    int fd_ = -1;
    FileProblem problem_ = FileProblem::None;
    int error_ = 0;
    struct stat status_ {};
};

} // namespace base
