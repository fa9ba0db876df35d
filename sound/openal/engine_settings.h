// The engine settings the program needs, layered over the user's own. OpenAL Soft reads its
// settings files one after another (the system's, ~/.alsoftrc, $XDG_CONFIG_HOME/alsoft.conf,
// and last the file named by ALSOFT_CONF), a later file's key outranking an earlier one's.
#pragma once

#include "status.h"

#include <string>
#include <string_view>

namespace sound {

/// The settings file the engine is given: the text of the user's own ALSOFT_CONF file (empty
/// when they name none), then the program's section. Read last, the program's keys outrank
/// the same keys anywhere before them; every other key stays as the user set it.
std::string LayeredEngineSettings(std::string_view user);

/// Points ALSOFT_CONF at a file in memory holding LayeredEngineSettings of the file it named
/// before, if any. It sets the environment: call it before the first OpenAL call, while the
/// program runs one thread. When the user's file cannot be read, or the file in memory cannot
/// be made, ALSOFT_CONF is left as it was and the error says why: the engine then reads the
/// user's settings as it would without the program, only the program's own are missing.
base::Status LayerEngineSettings();

} // namespace sound
