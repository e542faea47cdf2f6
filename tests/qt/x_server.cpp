// Starting Xvfb and running xdotool for the tests.
#include "tests/qt/x_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace trovix::testing {

using namespace std::chrono_literals;

XServer::XServer(const std::string& logFile, std::vector<std::string> options) {
    int fds[2];
    if (onPath("Xvfb").empty() || ::pipe(fds) != 0)
        return;
    Launch launch;
    // Xvfb writes the display number it picked to the pipe's write end, so the child must inherit
    // that descriptor under the same number.
    launch.argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp"};
    launch.argv.insert(launch.argv.end(), options.begin(), options.end());
    launch.env = {"PATH=/usr/bin:/bin"};
    launch.errFile = logFile;
    pid_ = startProgram(launch);
    ::close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    // Reads byte by byte up to the newline, so "99\n" gives ":99". A server that dies early ends
    // the loop through end of file, which needs our own copy of the write end closed first; a
    // silent one ends it after 20 seconds.
    while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

XServer::~XServer() {
    // pid_ is still -1 when Xvfb or the pipe was unavailable, and kill(-1) would signal every
    // process the user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitForExit(pid_, 10s);
    }
}

Outcome xdotoolOn(const std::string& display, const std::string& dir,
                  const std::vector<std::string>& args) {
    Launch launch;
    launch.argv = {"xdotool"};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    // DISPLAY sends the input to the given server, not to the desktop the tests were started from.
    launch.env = {"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    launch.outFile = dir + "/xdotool.out";
    launch.errFile = dir + "/xdotool.err";
    return runProgram(launch, 20s);
}

}  // namespace trovix::testing
