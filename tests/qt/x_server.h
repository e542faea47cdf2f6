// An X server of the test's own (Xvfb) for running the real program under
// real input, and xdotool to give it that input.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/qt/program_runner.h"

namespace trovix::testing {

// An Xvfb server on a display number it chooses itself; `options` are
// added to its command line (its key repeat, say).
class XServer {
public:
    explicit XServer(const std::string& logFile, std::vector<std::string> options = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // ":N", or "" when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs xdotool with `args` on the display, writing its output beside `dir`.
Outcome xdotoolOn(const std::string& display, const std::string& dir,
                  const std::vector<std::string>& args);

}  // namespace trovix::testing
