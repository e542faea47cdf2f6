// The host's settings file: drives, aliases, the Windows directories,
// external libraries, search options and the start-up sound.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/paths/dospath.h"
#include "host/core/base/result.h"

namespace trovix {

struct Settings {
    DriveMap drives;                             // [Drives]
    bool autoMount = true;                       // [Drives] AutoMount
    std::map<std::string, std::string> aliases;  // [Aliases], keys upper case, host dirs
    std::string windowsDir;                      // [Windows] Directory, host path
    std::string windowsSystemDir;                // [Windows] SystemDirectory, host path
    std::optional<std::string> playwaveLibrary;  // [Libraries] playwave, host path
    bool showHidden = false;                     // [Search] ShowHidden
    bool soundEnabled = true;                    // [Sound] Enabled
    std::string configFile;                      // where they were read from, "" for defaults
};

// Where the settings come from: `--config FILE`, else $TROVIX_CONFIG, else
// $XDG_CONFIG_HOME/trovix/host.ini (~/.config when unset).
std::string settingsPath(const std::optional<std::string>& commandLineConfig);

// Reads the settings file at `path`; a missing file gives the defaults, an
// explicitly named (--config) missing file is an error. A malformed line is an
// Error whose message names the file and line number: "host.ini:7: ...".
// `home` and `dataHome` ($XDG_DATA_HOME or ~/.local/share) and `workingDir`
// (host path) decide the defaults:
//   C = /, H = home; Ostrel = dataHome/trovix/tables; Arbeit = workingDir;
//   Windows = dataHome/trovix/windows, System = Windows/system.
// The Windows directories must lie on a mapped drive; a setting that puts
// them elsewhere is an Error naming the setting.
Result<Settings> loadSettings(const std::string& path, bool mustExist, const std::string& home,
                              const std::string& dataHome, const std::string& workingDir);

// Parses settings text (the file's content); `fileName` names it in errors.
Result<Settings> parseSettings(std::string_view text, const std::string& fileName,
                               const std::string& home, const std::string& dataHome,
                               const std::string& workingDir);

// $HOME, $XDG_DATA_HOME (or ~/.local/share), $XDG_CONFIG_HOME (or
// ~/.config) and $XDG_STATE_HOME (or ~/.local/state) from the environment;
// a relative XDG value counts as unset.
std::string homeDirectory();
std::string dataHomeDirectory();
std::string configHomeDirectory();
std::string stateHomeDirectory();

}  // namespace trovix
