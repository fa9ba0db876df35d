// Where the running program lives.
#pragma once

#include "status.h"

#include <string>

namespace base {

/// The folder of the running program's real path, without a trailing separator: a symbolic link
/// to the program elsewhere still finds the folder its files are in.
Result<std::string> ProgramFolder();

} // namespace base
