// What the host sets up on the machine at start: created when missing,
// never overwritten.
#pragma once

#include <string>
#include <vector>

#include "host/core/base/result.h"
#include "host/core/system/settings.h"

namespace trovix {

// Creates what is missing: the alias directory of Ostrel with empty DIRS.DB
// (field `directory`) and files.db (field `Files`), the Windows directory and
// its system directory, a default win.ini whose [Extensions] send common
// types to xdg-open, a short generated tataa.wav, and the fallback viewer
// trovix.exe (a script handing its one argument to xdg-open). Returns the
// failures; each is also worth a status line.
std::vector<Error> installMissing(const Settings& settings);

// The bytes of the generated start-up sound: a short RIFF/WAVE chime.
std::string generatedChime();

}  // namespace trovix
