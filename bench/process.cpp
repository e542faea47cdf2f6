// Child processes for the benchmarks.
#include "bench/process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace trovix::bench {

// Runs programs as children and gathers their output, exit status, time and peak memory. runChild
// does the fork, exec and wait. For memory figures runMeasured starts this program again with
// --peak, where peakOfChild calls runChild and prints the figures ahead of the child's output;
// runMeasured then parses that line and strips it.
long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

ChildRun runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    int pipeFds[2];
    // With O_CLOEXEC the pipe's own descriptors vanish at exec; the copy dup2 puts on descriptor 1
    // stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    ChildRun run;
    run.startNs = monotonicNs();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(options.discardOut ? devNull : pipeFds[1], 1);
        if (options.discardErr)
            dup2(devNull, 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(127);
        for (const std::string& e : options.env)
            putenv(const_cast<char*>(e.c_str()));
        execvp(args[0], args.data());
        // _exit leaves the stdio buffers copied from the parent unflushed, so their text is not
        // printed twice.
        _exit(127);
    }
    // While the parent held this write end open, read would never report the end of output.
    close(pipeFds[1]);
    char buf[4096];
    // Reading to the end comes before waiting: a child that fills the pipe would block and never
    // exit.
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            run.out.append(buf, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallMs = static_cast<double>(monotonicNs() - run.startNs) / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

int peakOfChild(const std::vector<std::string>& argv) {
    ChildRun run = runChild(argv);
    std::printf("peak %ld %lld\n%s", run.maxRssKb, run.startNs, run.out.c_str());
    std::fflush(stdout);
    // A child ended by a signal has status -1, passed on as 1.
    return run.status < 0 ? 1 : run.status;
}

ChildRun runMeasured(const std::string& self, const std::vector<std::string>& argv,
                     const ChildOptions& options) {
    std::vector<std::string> all = {self, "--peak"};
    all.insert(all.end(), argv.begin(), argv.end());
    ChildRun run = runChild(all, options);
    const std::string tag = "peak ";
    // "peak 5120 900" sets maxRssKb to 5120 and startNs to 900, and the line is cut from out.
    // wallMs is not replaced, so it includes the time of the --peak process.
    if (run.out.compare(0, tag.size(), tag) == 0) {
        const std::size_t end = run.out.find('\n');
        char* rest = nullptr;
        run.maxRssKb = std::strtol(run.out.c_str() + tag.size(), &rest, 10);
        run.startNs = std::strtoll(rest, nullptr, 10);
        run.out.erase(0, end == std::string::npos ? run.out.size() : end + 1);
    }
    return run;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the middle two: 1, 2, 3, 4 gives 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace trovix::bench
