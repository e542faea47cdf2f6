// What Trovix remembers of its window between runs, in its own state file
// under the XDG state home: whether hidden entries are shown.
#pragma once

#include <optional>
#include <string>

#include "host/core/base/result.h"

namespace trovix {

// $XDG_STATE_HOME/trovix/view.ini, given the state home.
std::string viewStatePath(const std::string& stateHome);

// The choice remembered in the file at `path` ("[View] ShowHidden"), or
// nothing when no start has made one yet (no file, no such line, or a value
// that is not 0 or 1).
std::optional<bool> rememberedShowHidden(const std::string& path);

// Remembers the choice for the next start.
Status rememberShowHidden(const std::string& path, bool show);

}  // namespace trovix
