// A SOFA file made into a data set in the cache folder: read and named by its content here, made
// by the reader's process (sofa_reader_main.cpp), whose output is checked before it is kept.
#include "hrtf_data_set.h"

#include "file_descriptor.h"
#include "mhr_format.h"
#include "regular_file.h"
#include "sha256.h"
#include "sofa_conversion.h"
#include "user_folders.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sound {

namespace {

constexpr const char *kCall = "MakeHrtfDataSet";

/// A SOFA file past this size is not one a user measured.
constexpr std::size_t kLargestSofaFile = std::size_t(1) << 30U;

/// Changes with what a set made from the same file would hold: part of the hash its name has.
constexpr std::string_view kConversion = "virelda-hrtf-set-1\n";

base::Error Refusal(const std::string &name, const std::string &problem)
{
    return { kCall, "it " + problem, base::ErrorKind::BadFile, name };
}

base::Error SystemFailure(std::string call, int error)
{
    return { std::move(call), std::strerror(error) };
}

using base::Descriptor;

/// The whole file, opened only when it is a regular file (base::RegularFile).
base::Result<std::vector<unsigned char>> ReadWholeFile(const std::string &path)
{
    base::RegularFile file = base::RegularFile::Open(path.c_str());
    if (file.Problem() != base::FileProblem::None) {
        const base::Error why = file.Why();
        return Refusal(path, "cannot be read: " + why.reason);
    }
    const auto size = std::size_t(std::max<off_t>(0, file.status().st_size));
    if (size > kLargestSofaFile)
        return Refusal(path, "is larger than 1 GiB");
    const Descriptor fd(file.Release());
    std::vector<unsigned char> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd.Fd(), bytes.data() + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refusal(path, std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

base::Status MakeFolders(const std::string &folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return SystemFailure("mkdir(\"" + part + "\")", errno);
        if (slash == std::string::npos)
            return {};
    }
}

/// Writes the file whole or not at all: into a new file beside it, renamed over it at the end.
base::Status WriteAtomically(const std::string &path, std::span<const unsigned char> bytes)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return SystemFailure("mkostemp(\"" + temporary + "\")", errno);
    base::Status status;
    if (const int error = base::WriteAll(fd, bytes); error != 0)
        status = SystemFailure("write(\"" + temporary + "\")", error);
    if (status && ::fchmod(fd, 0644) != 0)
        status = SystemFailure("fchmod(\"" + temporary + "\")", errno);
    if (::close(fd) != 0 && status)
        status = SystemFailure("close(\"" + temporary + "\")", errno);
    if (status && ::rename(temporary.c_str(), path.c_str()) != 0)
        status = SystemFailure("rename(\"" + temporary + "\")", errno);
    if (!status)
        ::unlink(temporary.c_str());
    return status;
}

/// The reader's program, beside the module this code is in.
base::Result<std::string> ReaderPath()
{
    Dl_info info {};
    if (::dladdr(reinterpret_cast<const void *>(&ReaderPath), &info) == 0 || !info.dli_fname)
        return base::Error { "dladdr", "the sound module's folder is not known" };
    const std::string module = info.dli_fname;
    return module.substr(0, module.rfind('/') + 1) + "virelda-sofa-reader";
}

std::string ExitReason(int status)
{
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return "took too long to read: its reader was stopped";
    if (WIFSIGNALED(status))
        return std::string("stopped its reader with a fault (") + ::strsignal(WTERMSIG(status))
                + ")";
    return "stopped its reader (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

/// The data set made from sofa by the reader's process: its output, or its refusal.
base::Result<std::vector<unsigned char>> RunReader(std::span<const unsigned char> sofa,
                                                   const std::string &name, int rate)
{
    const base::Result<std::string> reader = ReaderPath();
    if (!reader)
        return reader.error();
    // The file on its standard input is a file in memory: nothing waits on a pipe's room.
    Descriptor input(::memfd_create("sofa", MFD_CLOEXEC));
    if (input.Fd() < 0)
        return SystemFailure("memfd_create", errno);
    if (const int error = base::WriteAll(input.Fd(), sofa); error != 0)
        return SystemFailure("write", error);
    if (::lseek(input.Fd(), 0, SEEK_SET) != 0)
        return SystemFailure("lseek", errno);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return SystemFailure("pipe2", errno);
    Descriptor output(ends[0]);
    Descriptor written(ends[1]);

    posix_spawn_file_actions_t actions;
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0)
        return SystemFailure("posix_spawn_file_actions_init", error);
    posix_spawn_file_actions_adddup2(&actions, input.Fd(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, written.Fd(), STDOUT_FILENO);
    std::string rateText = std::to_string(rate);
    std::string path = reader.value();
    std::string shownName = name;
    char *argv[] = { path.data(), rateText.data(), shownName.data(), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return SystemFailure("posix_spawn(\"" + path + "\")", spawned);
    written.Close();
    input.Close();

    std::vector<unsigned char> out;
    const int readError = base::ReadAll(output.Fd(), out);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return SystemFailure("waitpid", errno);
    }
    if (readError != 0)
        return SystemFailure("read", readError);
    const std::string said(out.begin(), out.end());
    if (WIFEXITED(status) && WEXITSTATUS(status) == kReaderRefused && said.starts_with("it "))
        return base::Error { kCall, said, base::ErrorKind::BadFile, name };
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Refusal(name, ExitReason(status));
    // What a reader that libmysofa's fault had turned could write is checked as the engine
    // would read it.
    if (base::Status layout = hrtf::CheckMinPhr02(out); !layout)
        return Refusal(name, "made a data set that is not one: " + layout.error().reason);
    return out;
}

} // namespace

bool IsMadeHrtfSetName(std::string_view name)
{
    // "SOFA <16 hex digits> <rate> Hz", as MakeHrtfDataSet names them.
    constexpr std::string_view kLead = "SOFA ";
    constexpr std::string_view kTail = " Hz";
    constexpr std::size_t kDigits = 16;
    if (!name.starts_with(kLead) || !name.ends_with(kTail)
        || name.size() <= kLead.size() + kDigits + 1 + kTail.size())
        return false;
    const std::string_view hex = name.substr(kLead.size(), kDigits);
    const std::string_view rate = name.substr(
            kLead.size() + kDigits + 1, name.size() - kLead.size() - kDigits - 1 - kTail.size());
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    return name[kLead.size() + kDigits] == ' ' && std::all_of(hex.begin(), hex.end(), isHex)
            && !rate.empty() && std::all_of(rate.begin(), rate.end(), isDigit);
}

namespace {

/// A file as it was when its set was named: its path, size, last change and the rate.
struct Seen
{
    std::string path;
    long long size = 0;
    long long changedNs = 0;
    int rate = 0;
    bool operator==(const Seen &) const = default;
};

std::optional<Seen> SeenNow(const std::string &path, int rate)
{
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return std::nullopt;
    return Seen { path, static_cast<long long>(now.st_size),
                  static_cast<long long>(now.st_mtim.tv_sec) * 1'000'000'000LL
                          + now.st_mtim.tv_nsec,
                  rate };
}

// The sets named in this process, so that asking again for an unchanged file costs a look at it
// rather than a read and a hash: the window asks on its own thread once the set is made.
std::mutex gNamedMutex;
std::vector<std::pair<Seen, MadeHrtfSet>> gNamed;

} // namespace

base::Result<MadeHrtfSet> MakeHrtfDataSet(const std::string &sofaPath, int sampleRate)
{
    const std::string folder = base::HrtfCacheFolder();
    if (folder.empty())
        return base::Error { kCall, "no cache folder: neither XDG_CACHE_HOME nor HOME names one" };
    const std::optional<Seen> seen = SeenNow(sofaPath, sampleRate);
    if (seen) {
        const std::lock_guard lock(gNamedMutex);
        for (const auto &[named, made] : gNamed) {
            struct stat kept {};
            if (named == *seen && ::stat(made.path.c_str(), &kept) == 0 && S_ISREG(kept.st_mode)
                && kept.st_size > 0) {
                MadeHrtfSet again = made;
                again.madeNow = false;
                return again;
            }
        }
    }
    const auto remember = [&seen](const MadeHrtfSet &made) {
        if (!seen)
            return;
        const std::lock_guard lock(gNamedMutex);
        std::erase_if(gNamed, [&](const auto &each) { return each.first == *seen; });
        gNamed.emplace_back(*seen, made);
    };
    base::Result<std::vector<unsigned char>> sofa = ReadWholeFile(sofaPath);
    if (!sofa)
        return sofa.error();

    base::Sha256 hash;
    hash.Add({ reinterpret_cast<const unsigned char *>(kConversion.data()), kConversion.size() });
    hash.Add(sofa.value());
    MadeHrtfSet made;
    made.name = "SOFA " + base::HexDigest(hash.Finish()).substr(0, 16) + " "
            + std::to_string(sampleRate) + " Hz";
    made.path = folder + "/" + made.name + ".mhr";
    struct stat existing {};
    if (::stat(made.path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
        && existing.st_size > 0) {
        remember(made);
        return made;
    }

    base::Result<std::vector<unsigned char>> set = RunReader(sofa.value(), sofaPath, sampleRate);
    if (!set)
        return set.error();
    if (base::Status folders = MakeFolders(folder); !folders)
        return folders.error();
    if (base::Status written = WriteAtomically(made.path, set.value()); !written)
        return written.error();
    made.madeNow = true;
    remember(made);
    return made;
}

} // namespace sound
