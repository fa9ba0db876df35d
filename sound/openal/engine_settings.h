// The engine settings the program needs, layered over the user's own. OpenAL Soft reads its
// settings files one after another (the system's, ~/.alsoftrc, $XDG_CONFIG_HOME/alsoft.conf,
// and last the file named by ALSOFT_CONF), a later file's key outranking an earlier one's.
#pragma once

#include "status.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sound {

/// The settings file the engine is given: the text of the user's own ALSOFT_CONF file (empty
/// when they name none), then the program's section, with hrtfPaths as the data sets' folders
/// unless it is empty. Read last, the program's keys outrank the same keys anywhere before
/// them; every other key stays as the user set it.
std::string LayeredEngineSettings(std::string_view user, std::string_view hrtfPaths = {});

/// The last hrtf-paths that a settings file's text gives outside any section but the general
/// one, as written there (without quotes); none when it gives none.
std::optional<std::string> HrtfPathsIn(std::string_view settings);

/// The engine's own folders of data sets, in its order: DATA/openal/hrtf for $XDG_DATA_HOME (or
/// HOME/.local/share) and then each of $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
std::vector<std::string> DefaultHrtfFolders(const char *xdgDataHome, const char *home,
                                            const char *xdgDataDirs);

/// The folders the engine is told to search for data sets: the user's own list as they wrote
/// it, then, where their list ends with a comma or there is none (the engine's defaults asked
/// for), the default folders, then the program's cache folder, and last a comma, so the engine
/// still adds its built-in sets after them all (it skips a file it has met already). The sets
/// found first stay first: the engine's own choice of set does not change. Without the
/// defaults asked for, the user's list and the cache folder alone.
std::string LayeredHrtfPaths(const std::optional<std::string> &user,
                             const std::vector<std::string> &defaultFolders,
                             const std::string &cacheFolder);

/// Points ALSOFT_CONF at a file in memory holding LayeredEngineSettings of the file it named
/// before, if any, with LayeredHrtfPaths of the hrtf-paths the engine would have read (from
/// its settings files in its order, that file last) and the program's HRTF cache folder. It sets
/// the environment: call it before the first OpenAL call, while the program runs one thread. When
/// the user's file cannot be read, or the file in memory cannot be made, ALSOFT_CONF is left as it
/// was and the error says why: the engine then reads the user's settings as it would without the
/// program, only the program's own are missing.
base::Status LayerEngineSettings();

} // namespace sound
