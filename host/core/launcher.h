// Starting programs from an argument vector, detached, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "host/core/result.h"

namespace trovix {

// What kind of file a would-be program is, judged from its first bytes and
// its mode: only Native can run here.
enum class ProgramKind { Native, Missing, NotExecutable, DosOrWindows, Directory };
ProgramKind classifyProgram(const std::string& hostPath);

// Starts `hostPath` with `args` (argv[1..]) as a detached process that is
// never left as a zombie. Returns an Error ("start program", the path, the
// reason) when it is missing, not executable, not a Linux program, or exec
// fails; the reason comes from the OS.
Status launchDetached(const std::string& hostPath, const std::vector<std::string>& args);

// Looks a bare program name up in `dirs` in order, exact name first, then
// ignoring case; gives the host path or "".
std::string findProgram(const std::string& name, const std::vector<std::string>& dirs);

}  // namespace trovix
