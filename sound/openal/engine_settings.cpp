// The program's engine settings in a file in memory, named to the engine by ALSOFT_CONF.
#include "engine_settings.h"

#include "file_descriptor.h"
#include "user_folders.h"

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

using base::Descriptor;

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

/// The settings files the engine reads before ALSOFT_CONF, in its order: the system's, each of
/// $XDG_CONFIG_DIRS from the last, ~/.alsoftrc, $XDG_CONFIG_HOME's (or ~/.config's) and the one
/// beside the program.
std::vector<std::string> EngineSettingsFiles()
{
    std::vector<std::string> files = { "/etc/openal/alsoft.conf" };
    const char *configDirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view dirs = configDirs && *configDirs != '\0' ? configDirs : "/etc/xdg";
    std::vector<std::string> system;
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        if (const std::string_view dir = dirs.substr(0, colon); !dir.empty())
            system.push_back(std::string(dir) + "/alsoft.conf");
        dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
    }
    files.insert(files.end(), system.rbegin(), system.rend());
    const char *home = std::getenv("HOME");
    if (home && *home != '\0')
        files.push_back(std::string(home) + "/.alsoftrc");
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && *configHome != '\0')
        files.push_back(std::string(configHome) + "/alsoft.conf");
    else if (home && *home != '\0')
        files.push_back(std::string(home) + "/.config/alsoft.conf");
    std::array<char, 4096> program {};
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    if (length > 0) {
        const std::string path(program.data(), std::size_t(length));
        files.push_back(path.substr(0, path.rfind('/') + 1) + "alsoft.conf");
    }
    return files;
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

base::Status WriteAll(int fd, std::string_view text)
{
    if (const int error
        = base::WriteAll(fd, { reinterpret_cast<const unsigned char *>(text.data()), text.size() });
        error != 0)
        return SystemFailure("write", error);
    return {};
}

} // namespace

std::string LayeredEngineSettings(std::string_view user, std::string_view hrtfPaths)
{
    std::string text(user);
    // The program's section must begin a line of its own.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += kProgramSettings;
    if (!hrtfPaths.empty())
        text += "[general]\nhrtf-paths = " + std::string(hrtfPaths) + "\n";
    return text;
}

std::optional<std::string> HrtfPathsIn(std::string_view settings)
{
    std::optional<std::string> found;
    bool general = true;
    while (!settings.empty()) {
        const std::size_t end = settings.find('\n');
        std::string_view line = Trimmed(settings.substr(0, end));
        settings.remove_prefix(end == std::string_view::npos ? settings.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            const std::string_view section
                    = line.substr(1, close == std::string_view::npos ? 0 : close - 1);
            general = section == "general";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!general || equals == std::string_view::npos
            || Trimmed(line.substr(0, equals)) != "hrtf-paths")
            continue;
        std::string_view value = Trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        found = std::string(value);
    }
    return found;
}

std::vector<std::string> DefaultHrtfFolders(const char *xdgDataHome, const char *home,
                                            const char *xdgDataDirs)
{
    std::vector<std::string> folders;
    if (xdgDataHome && *xdgDataHome != '\0')
        folders.push_back(std::string(xdgDataHome) + "/openal/hrtf");
    else if (home && *home != '\0')
        folders.push_back(std::string(home) + "/.local/share/openal/hrtf");
    std::string_view dirs = xdgDataDirs && *xdgDataDirs != '\0'
            ? std::string_view(xdgDataDirs)
            : std::string_view("/usr/local/share/:/usr/share/");
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
        while (dir.size() > 1 && dir.back() == '/')
            dir.remove_suffix(1);
        if (!dir.empty())
            folders.push_back(std::string(dir) + "/openal/hrtf");
    }
    return folders;
}

std::string LayeredHrtfPaths(const std::optional<std::string> &user,
                             const std::vector<std::string> &defaultFolders,
                             const std::string &cacheFolder)
{
    std::string own = user ? std::string(Trimmed(*user)) : std::string();
    const bool defaults = !user || own.empty() || own.back() == ',';
    while (!own.empty() && own.back() == ',')
        own.pop_back();
    std::vector<std::string> folders;
    if (!own.empty())
        folders.push_back(own);
    if (defaults)
        folders.insert(folders.end(), defaultFolders.begin(), defaultFolders.end());
    if (!cacheFolder.empty())
        folders.push_back(cacheFolder);
    std::string paths;
    for (const std::string &folder : folders)
        paths += (paths.empty() ? "" : ",") + folder;
    if (defaults)
        paths += ',';
    return paths;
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
    // What the engine would search without the program: the last hrtf-paths of its files.
    std::optional<std::string> userPaths;
    for (const std::string &file : EngineSettingsFiles()) {
        // A file that is not there, or cannot be read, the engine does not read either.
        if (base::Result<std::string> read = ReadUserFile(file); read)
            if (std::optional<std::string> paths = HrtfPathsIn(read.value()))
                userPaths = std::move(paths);
    }
    if (std::optional<std::string> paths = HrtfPathsIn(user))
        userPaths = std::move(paths);
    const std::string hrtfPaths
            = LayeredHrtfPaths(userPaths,
                               DefaultHrtfFolders(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                                                  std::getenv("XDG_DATA_DIRS")),
                               base::HrtfCacheFolder());
    Descriptor memory(::memfd_create("virelda-alsoft.conf", MFD_CLOEXEC));
    if (memory.Fd() < 0)
        return SystemFailure("memfd_create", errno);
    if (base::Status written = WriteAll(memory.Fd(), LayeredEngineSettings(user, hrtfPaths));
        !written)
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
