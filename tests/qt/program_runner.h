// Running real programs from the tests: trovix itself, Xvfb and xdotool,
// with an environment of the test's choosing and bounded waits.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace trovix::testing {

struct Outcome {
    int status = -1;  // the exit status; 128 + the signal for a killed program
    std::string out, err;
};

// What the program is started with: its arguments (the first names the
// program; without '/' it is looked up on PATH), exactly this environment,
// a working directory, and files for its standard output and error.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string workDir = "/";
    std::string outFile = "/dev/null";
    std::string errFile = "/dev/null";
};

pid_t startProgram(const Launch& launch);

// The exit status once the program has ended, or nothing when it is still
// running after `limit`; then it is killed.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit);

// Starts the program, waits for it (killing it after `limit`) and reads
// what it wrote.
Outcome runProgram(Launch launch, std::chrono::milliseconds limit = std::chrono::seconds(60));

// The environment of a program run in a home of its own under `home`: no
// display, XDG directories inside it, and PATH.
std::vector<std::string> homeEnvironment(const std::string& home);

// The lines of standard error that trovix writes itself ("trovix: ..."),
// without what the libraries under it may say.
std::string ownLines(const std::string& err);

// A program found on PATH, or "" when there is none.
std::string onPath(const std::string& name);

}  // namespace trovix::testing
