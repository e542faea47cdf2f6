// Starting programs from an argument vector, detached, never through a shell.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/core/base/result.h"

namespace trovix {

// What kind of file a would-be program is, judged from its first bytes and
// its mode: only Native can run here.
enum class ProgramKind { Native, Missing, NotExecutable, DosOrWindows, Directory };
ProgramKind classifyProgram(const std::string& hostPath);

// How a started program's first seconds went.
struct EarlyEnd {
    enum class How { Running, Exited, Signalled };
    How how = How::Running;  // still running when the time was up
    int code = 0;            // the exit status or the signal
    std::string lastLine;    // the last line it wrote to standard error, cut short
    bool failed() const { return how == How::Signalled || (how == How::Exited && code != 0); }
};

// Starts `hostPath` with `args` (argv[1..]) as a detached process that is
// never left as a zombie. Returns an Error ("start program", the path, the
// reason) when it is missing, not executable, not a Linux program, or exec
// fails; the reason comes from the OS.
// The program's standard error reaches ours through a small process that
// watches it. With `outcome`, that process tells how the program's first
// `window` went: *outcome becomes readable once it ended or the window
// passed; readEarlyEnd reads it and the caller closes it. Nobody waits for
// the program.
Status launchDetached(const std::string& hostPath, const std::vector<std::string>& args,
                      int* outcome = nullptr,
                      std::chrono::milliseconds window = std::chrono::seconds(5));

// The same with more to say and to learn.
struct LaunchRequest {
    // With `outcome`, how long the watcher waits before telling that the
    // program still runs; none: it tells only of the program's end,
    // however late.
    std::optional<std::chrono::milliseconds> window = std::chrono::seconds(5);
    // NAME=VALUE entries the program's environment has on top of ours.
    std::vector<std::string> environment;
};
struct Launched {
    int outcome = -1;  // as `outcome` above, when asked for; the caller closes it
    int pid = 0;       // the program's process id; it stays valid until the end is told
};
Result<Launched> launchDetached(const std::string& hostPath, const std::vector<std::string>& args,
                                const LaunchRequest& request, bool watch);
// What `outcome` told, once readable; a watcher that died tells nothing.
std::optional<EarlyEnd> readEarlyEnd(int outcome);
// "xdg-open failed with status 3: no handler", "view ended by signal 9
// (Killed)"; `program` is named as the user knows it.
std::string describeEarlyEnd(const std::string& program, const EarlyEnd& end);

// Looks a bare program name up in `dirs` in order, exact name first, then
// ignoring case; gives the host path or "".
std::string findProgram(const std::string& name, const std::vector<std::string>& dirs);

}  // namespace trovix
