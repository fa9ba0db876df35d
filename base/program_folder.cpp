// The program's folder from the kernel's link to the running executable.
#include "program_folder.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace base {

Result<std::string> ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length < 0)
        return Error { "readlink(\"/proc/self/exe\")", std::strerror(errno) };
    const std::string program(path, std::size_t(length));
    return program.substr(0, program.rfind('/'));
}

} // namespace base
