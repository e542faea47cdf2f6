// Child processes for the benchmarks: run a program, keep what it prints,
// and learn how long it took and how much memory it needed at most.
#pragma once

#include <string>
#include <vector>

namespace trovix::bench {

struct ChildRun {
    int status = -1;        // exit status, or -1 when it did not exit normally
    std::string out;        // its standard output
    double wallMs = 0;      // from fork to its end
    long maxRssKb = 0;      // getrusage ru_maxrss of the child
    long long startNs = 0;  // CLOCK_MONOTONIC just before fork
};

struct ChildOptions {
    std::vector<std::string> env;  // added to the environment: "NAME=value"
    bool discardOut = false;       // standard output to /dev/null, not kept
    bool discardErr = false;       // standard error to /dev/null, not ours
    std::string cwd;               // its working directory, if not ours
};

// Runs argv[0] (searched in PATH); standard input is /dev/null.
ChildRun runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// A child's ru_maxrss counts the memory of the process it was forked from
// until it runs its program; a large parent hides a small child. So this
// program runs itself afresh with --peak, small, to start the child:
// peakOfChild runs argv, prints "peak KB FORK_NS" and its standard output
// after it, and exits with its status; runMeasured gives the child's figures.
ChildRun runMeasured(const std::string& self, const std::vector<std::string>& argv,
                     const ChildOptions& options = {});
int peakOfChild(const std::vector<std::string>& argv);

long long monotonicNs();

double median(std::vector<double> values);

}  // namespace trovix::bench
