// Starting and waiting for programs in the tests.
#include "tests/qt/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace trovix::testing {

// Prepares arguments, environment and path before the fork, so the child has only to redirect its
// files, change directory and execute. launch.argv must not be empty. A failed fork is reported as
// a test failure and gives -1; a program that cannot be executed still gives a pid, and its
// failure shows as exit status 127.
pid_t startProgram(const Launch& launch) {
    std::vector<char*> argv;
    for (const std::string& a : launch.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The sanitizer build's options reach every program it starts, so that a
    // program of ours reports, and suppresses, as the test itself does.
    std::vector<std::string> env = launch.env;
    // A setting already in launch.env wins over the test's own.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const std::string prefix = std::string(name) + "=";
        const char* value = std::getenv(name);
        const bool given = std::any_of(env.begin(), env.end(), [&](const std::string& e) {
            return e.starts_with(prefix);
        });
        if (value && !given)
            env.push_back(prefix + value);
    }
    // These pointers lead into the strings of env, so they are taken only after its last
    // push_back: growing the vector could move the strings and leave the pointers dangling.
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::string program = launch.argv.front();
    // execve does not search PATH itself. The search uses the PATH of the test process, not the
    // one in launch.env.
    if (program.find('/') == std::string::npos)
        program = onPath(program);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program << ": fork failed: " << std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        // Opened before the chdir below, so relative output names are resolved against the test's
        // working directory, not workDir.
        const int o = ::open(launch.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(launch.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // _exit rather than exit, so the child does not run the test process's exit handlers or
        // flush its copied stdio buffers.
        if (::chdir(launch.workDir.c_str()) != 0)
            ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// A bounded poll: the program's end is a condition to wait for, not a time.
// Only a positive pid names one child: 0 and -1 would wait for, and signal,
// whole groups of processes.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit) {
    if (pid <= 0)
        return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // An exit with 2 gives 2; a death by SIGKILL, signal 9, gives 128 + 9 = 137.
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno == EINTR)
            continue;
        // Any other error, such as a child already waited for, will not pass by polling again.
        if (done < 0)
            return std::nullopt;
        // Checked after waitpid, so a program that has already ended is reported even with a limit
        // of zero.
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay as a zombie; SIGKILL cannot be
            // caught, so this blocking wait has an end to wait for.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A status of -1 means that the program did not start or that waitForExit gave nothing; after a
// timeout, what it had written by then is still read.
Outcome runProgram(Launch launch, std::chrono::milliseconds limit) {
    Outcome r;
    const pid_t pid = startProgram(launch);
    if (pid <= 0)
        return r;
    const std::optional<int> status = waitForExit(pid, limit);
    r.status = status.value_or(-1);
    r.out = readFile(launch.outFile);
    r.err = readFile(launch.errFile);
    return r;
}

// Creates home and its run directory, but not the parent of home, which must exist. The run
// directory is open to its owner alone, as XDG_RUNTIME_DIR requires.
std::vector<std::string> homeEnvironment(const std::string& home) {
    const std::string runtime = home + "/run";
    ::mkdir(home.c_str(), 0755);
    ::mkdir(runtime.c_str(), 0700);
    return {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
            "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + runtime,
            "PATH=/usr/local/bin:/usr/bin:/bin"};
}

std::string ownLines(const std::string& err) {
    std::string own;
    for (std::size_t start = 0; start < err.size();) {
        std::size_t end = err.find('\n', start);
        // Takes the newline into the line; a last line without one runs to the end of the text.
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(start, 8, "trovix: ") == 0)
            own += err.substr(start, end - start);
        start = end;
    }
    return own;
}

std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // For "/usr/bin:/bin", 13 characters long, start goes 0, 9, 14 and the loop ends.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // An empty entry, as between two colons, is skipped and does not stand for the current
        // directory.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

}  // namespace trovix::testing
