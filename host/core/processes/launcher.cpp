// Starting programs from an argument vector, detached, never through a shell.
#include "host/core/processes/launcher.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/core/base/syscalls.h"
#include "host/core/paths/host_names.h"
#include "host/core/text/text.h"

namespace trovix {

namespace {

std::string extensionOf(const std::string& path) {
    const std::string name = lastName(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return toLowerAscii(name.substr(dot + 1));
}

std::string firstBytes(const std::string& path, std::size_t count) {
    // Non-blocking: a FIFO in the program's place must not hang the host.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::string head(count, '\0');
    const ssize_t n = retryInterrupted([&] { return ::read(fd, head.data(), count); });
    ::close(fd);
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return head;
}

std::string reasonForErrno(int err) {
    switch (err) {
        case ENOENT:
            return "the program, or the interpreter it names, does not exist";
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOEXEC:
            return "not a program this machine can run";
        case ETXTBSY:
            return "the program is open for writing";
        case E2BIG:
            return "the argument list is too long";
        case EAGAIN:
        case ENOMEM:
            return "not enough memory or processes to start it";
        default:
            return std::strerror(err);
    }
}

std::string reasonForKind(ProgramKind kind) {
    switch (kind) {
        case ProgramKind::Missing:
            return "no such file";
        case ProgramKind::Directory:
            return "it is a directory, not a program";
        case ProgramKind::NotExecutable:
            return "the file is not marked as executable";
        case ProgramKind::DosOrWindows:
            return "a DOS or Windows program cannot run here";
        case ProgramKind::Native:
            break;
    }
    return {};
}

// What the children tell the parent on the report pipe before it sees end
// of file: the program's process id (from the watcher) and, should exec
// fail, its errno.
struct ReportRecord {
    enum Kind : std::int32_t { Pid, Errno };
    std::int32_t kind;
    std::int32_t value;
};

void writeReport(int fd, ReportRecord::Kind kind, int value) {
    // Best effort: should the write fail, the parent sees end of file and
    // takes the start for a success; a child can do nothing better.
    const ReportRecord record{kind, value};
    writeAll(fd, &record, sizeof record);
}

void writeErrno(int fd, int err) {
    writeReport(fd, ReportRecord::Errno, err);
}

pid_t forkInChild() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Unlike fork(), _Fork runs no atfork handlers, which could take locks that
    // another thread of the parent held at the first fork.
    return _Fork();
#else
    return fork();
#endif
}

// The watcher's one message, small enough for one atomic pipe write.
struct OutcomeRecord {
    std::int32_t how;
    std::int32_t code;
    std::uint32_t tailSize;
    char tail[1024];  // the last bytes of the program's standard error
};
static_assert(sizeof(OutcomeRecord) <= PIPE_BUF);

std::int64_t nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Closes every descriptor from 3 on but `a` and `b` (-1 for none).
void closeAllBut(int a, int b) {
    if (a > b)
        std::swap(a, b);
    int from = 3;
    for (int keep : {a, b}) {
        if (keep < from)
            continue;
        if (keep > from)
            syscall(SYS_close_range, from, keep - 1, 0);
        from = keep + 1;
    }
    syscall(SYS_close_range, from, ~0U, 0);
}

// The watcher, in a child of a threaded process: async-signal-safe calls
// only. It hands the program's standard error on to ours, keeping its last
// bytes, tells `outcomeFd` how the first `windowMs` went (a negative
// `windowMs`: how the program ended, whenever it does), and reaps the
// program in the end.
[[noreturn]] void watchProgram(pid_t program, int errFd, int outcomeFd, std::int64_t windowMs) {
    OutcomeRecord record{};
    int pidFd = -1;
#ifdef SYS_pidfd_open
    pidFd = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
#endif
    const bool toTheEnd = windowMs < 0;
    const std::int64_t deadline = toTheEnd ? 0 : nowMs() + windowMs;
    bool ended = false;
    int status = 0;
    auto readSome = [&] {
        char buffer[4096];
        const ssize_t n = retryInterrupted([&] { return ::read(errFd, buffer, sizeof buffer); });
        if (n <= 0) {
            ::close(errFd);
            errFd = -1;
            return;
        }
        // Should our standard error be gone, the program's output goes with it.
        writeAll(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        const std::size_t keep = sizeof record.tail;
        const std::size_t got = static_cast<std::size_t>(n);
        if (got >= keep) {
            std::memcpy(record.tail, buffer + got - keep, keep);
            record.tailSize = keep;
        } else {
            const std::size_t old = std::min<std::size_t>(record.tailSize, keep - got);
            std::memmove(record.tail, record.tail + record.tailSize - old, old);
            std::memcpy(record.tail + old, buffer, got);
            record.tailSize = static_cast<std::uint32_t>(old + got);
        }
    };
    auto report = [&] {
        if (outcomeFd < 0)
            return;
        writeAll(outcomeFd, &record, sizeof record);
        ::close(outcomeFd);
        outcomeFd = -1;
    };
    while (errFd >= 0 || !ended) {
        if (!ended && outcomeFd >= 0 && !toTheEnd && nowMs() >= deadline) {
            report();  // how = 0: still running
            continue;
        }
        if (errFd < 0 && outcomeFd < 0) {
            // Nothing more to hand on or to tell: only the reaping is left.
            retryInterrupted([&] { return waitpid(program, &status, 0); });
            break;
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (errFd >= 0)
            fds[count++] = pollfd{errFd, POLLIN, 0};
        const bool watchExit = !ended && pidFd >= 0;
        if (watchExit)
            fds[count++] = pollfd{pidFd, POLLIN, 0};
        int timeout = -1;
        if (!ended && outcomeFd >= 0 && !toTheEnd)
            timeout = static_cast<int>(std::max<std::int64_t>(0, deadline - nowMs()));
        if (!ended && pidFd < 0 && outcomeFd >= 0)
            timeout = timeout < 0 ? 50 : std::min(timeout, 50);  // no pidfd: look now and then
        if (poll(fds, count, timeout) < 0 && errno != EINTR)
            break;
        if (errFd >= 0 && fds[0].revents != 0)
            readSome();
        if (!ended && waitpid(program, &status, WNOHANG) == program) {
            ended = true;
            // What it wrote last may still be in the pipe.
            pollfd rest{errFd, POLLIN, 0};
            while (errFd >= 0 && poll(&rest, 1, 0) > 0)
                readSome();
            if (WIFSIGNALED(status)) {
                record.how = static_cast<std::int32_t>(EarlyEnd::How::Signalled);
                record.code = WTERMSIG(status);
            } else {
                record.how = static_cast<std::int32_t>(EarlyEnd::How::Exited);
                record.code = WEXITSTATUS(status);
            }
            report();
        }
    }
    _exit(0);
}

// Everything the children of a start need, made before fork: after fork
// in a threaded process only async-signal-safe calls are allowed, and
// nothing may be allocated.
struct ChildStart {
    ChildStart(const std::string& hostPath, const std::vector<std::string>& args,
               const LaunchRequest& request)
        : windowMs(request.window ? request.window->count() : -1) {
        argv.reserve(args.size() + 2);
        argv.push_back(const_cast<char*>(hostPath.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Ours, but for the names the request sets, then the request's.
        for (char** e = environ; e && *e; ++e) {
            const std::string_view entry(*e);
            const bool replaced = std::any_of(
                request.environment.begin(), request.environment.end(),
                [&](const std::string& mine) {
                    const std::size_t eq = mine.find('=');
                    return entry.size() > eq && entry.compare(0, eq + 1, mine, 0, eq + 1) == 0;
                });
            if (!replaced)
                envp.push_back(*e);
        }
        for (const auto& e : request.environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::memset(&defaultAction, 0, sizeof defaultAction);
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        sigemptyset(&none);
    }

    std::vector<char*> argv;  // the program's, ending in nullptr
    std::vector<char*> envp;  // its environment, ending in nullptr
    struct sigaction defaultAction;
    sigset_t none;
    int report[2] = {-1, -1};  // the program's id and exec's errno; end of file: it ran
    int told[2] = {-1, -1};    // the watcher's outcome, when asked for
    int devNull = -1;          // the program's standard input and output
    std::int64_t windowMs;     // negative: tell only of the end
};

// The program itself, in the watcher's child: the dispositions and mask
// of a new process, standard error into the watcher, then exec.
[[noreturn]] void execProgram(const ChildStart& start, int errFd) {
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &start.defaultAction, nullptr);
    sigprocmask(SIG_SETMASK, &start.none, nullptr);
    // NOTE: stdout may be the pipe of a script reading a --pick answer;
    // a program we start must neither write into it nor hold it open.
    if (start.devNull >= 0) {
        dup2(start.devNull, STDIN_FILENO);
        dup2(start.devNull, STDOUT_FILENO);
    }
    dup2(errFd, STDERR_FILENO);
#ifdef CLOSE_RANGE_CLOEXEC
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
    execve(start.argv[0], start.argv.data(), start.envp.data());
    writeErrno(start.report[1], errno);
    _exit(127);
}

// The child's part after fork. It leaves in a session of its own, so that
// the program outlives us and a Ctrl-C in our terminal does not reach it;
// its child, the watcher, is reaped by init, is the program's parent and
// holds the other end of the program's standard error.
[[noreturn]] void startInChild(const ChildStart& start) {
    ::close(start.report[0]);
    if (start.told[0] >= 0)
        ::close(start.told[0]);
    setsid();
    const pid_t watcher = forkInChild();
    if (watcher < 0) {
        writeErrno(start.report[1], errno);
        _exit(1);
    }
    if (watcher > 0)
        _exit(0);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
        writeErrno(start.report[1], errno);
        _exit(1);
    }
    const pid_t program = forkInChild();
    if (program < 0) {
        writeErrno(start.report[1], errno);
        _exit(1);
    }
    if (program == 0)
        execProgram(start, err[1]);
    // NOTE: the watcher may outlive us: it holds nothing of ours but
    // standard error, like the program (no --pick answer pipe).
    if (start.devNull >= 0) {
        dup2(start.devNull, STDIN_FILENO);
        dup2(start.devNull, STDOUT_FILENO);
        ::close(start.devNull);
    }
    // NOTE: the parent reads `report` until every writer is gone, so the
    // program's id is there before it sees the end of file.
    writeReport(start.report[1], ReportRecord::Pid, static_cast<int>(program));
    ::close(start.report[1]);
    ::close(err[1]);
    closeAllBut(err[0], start.told[1]);
    watchProgram(program, err[0], start.told[1], start.windowMs);
}

}  // namespace

ProgramKind classifyProgram(const std::string& hostPath) {
    struct stat st;
    if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0) {
        return (hostPath.empty() || errno == ENOENT || errno == ENOTDIR)
                   ? ProgramKind::Missing
                   : ProgramKind::NotExecutable;
    }
    if (S_ISDIR(st.st_mode))
        return ProgramKind::Directory;
    const bool executeBit = (st.st_mode & 0111) != 0;
    const std::string head = S_ISREG(st.st_mode) ? firstBytes(hostPath, 4) : std::string();
    // A script or ELF program runs whatever it is called: the installed
    // viewer trovix.exe is a shell script.
    if (head.starts_with("\x7f"
                         "ELF") ||
        head.starts_with("#!")) {
        return executeBit ? ProgramKind::Native : ProgramKind::NotExecutable;
    }
    if (head.starts_with("MZ"))
        return ProgramKind::DosOrWindows;
    const std::string ext = extensionOf(hostPath);
    if (ext == "bat" || ext == "pif" || ext == "com" || ext == "exe") {
        return ProgramKind::DosOrWindows;
    }
    if (!S_ISREG(st.st_mode))
        return ProgramKind::NotExecutable;
    // Other formats are left to the kernel, which may have a handler for
    // them; exec reports the ones it has none for.
    return executeBit ? ProgramKind::Native : ProgramKind::NotExecutable;
}

Status launchDetached(const std::string& hostPath, const std::vector<std::string>& args,
                      int* outcome, std::chrono::milliseconds window) {
    LaunchRequest request;
    request.window = window;
    auto launched = launchDetached(hostPath, args, request, outcome != nullptr);
    if (!launched)
        return launched.error();
    if (outcome)
        *outcome = launched->outcome;
    return {};
}

Result<Launched> launchDetached(const std::string& hostPath, const std::vector<std::string>& args,
                                const LaunchRequest& request, bool watch) {
    auto failure = [&](std::string reason) {
        return Error{"Cannot start", hostPath, std::move(reason)};
    };
    if (ProgramKind kind = classifyProgram(hostPath); kind != ProgramKind::Native) {
        return failure(reasonForKind(kind));
    }
    for (const auto& a : args) {
        if (a.find('\0') != std::string::npos)
            return failure("an argument holds a NUL byte");
    }
    for (const auto& e : request.environment) {
        if (e.find('\0') != std::string::npos || e.find('=') == std::string::npos)
            return failure("an environment entry is not NAME=VALUE");
    }
    ChildStart start(hostPath, args, request);
    if (pipe2(start.report, O_CLOEXEC) != 0)
        return failure(reasonForErrno(errno));
    if (watch && pipe2(start.told, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(start.report[0]);
        ::close(start.report[1]);
        return failure(reasonForErrno(err));
    }
    start.devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    // Signals stay blocked across fork so that none of the parent's handlers
    // runs in a child before the dispositions are reset.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t child = fork();
    if (child == 0)
        startInChild(start);
    const int forkError = child < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::close(start.report[1]);
    if (start.told[1] >= 0)
        ::close(start.told[1]);
    if (start.devNull >= 0)
        ::close(start.devNull);
    if (child < 0) {
        ::close(start.report[0]);
        if (start.told[0] >= 0)
            ::close(start.told[0]);
        return failure(reasonForErrno(forkError));
    }
    int status = 0;
    retryInterrupted([&] { return waitpid(child, &status, 0); });
    // End of file means exec succeeded: the write end closed with it.
    Launched launched;
    int childError = 0;
    for (;;) {
        ReportRecord record{};
        const ssize_t n =
            retryInterrupted([&] { return ::read(start.report[0], &record, sizeof record); });
        if (n != static_cast<ssize_t>(sizeof record))
            break;
        if (record.kind == ReportRecord::Pid)
            launched.pid = record.value;
        else
            childError = record.value;
    }
    ::close(start.report[0]);
    if (childError != 0) {
        if (start.told[0] >= 0)
            ::close(start.told[0]);
        return failure(reasonForErrno(childError));
    }
    launched.outcome = start.told[0];
    return launched;
}

std::optional<EarlyEnd> readEarlyEnd(int outcome) {
    OutcomeRecord record;
    const ssize_t n = retryInterrupted([&] { return ::read(outcome, &record, sizeof record); });
    if (n != static_cast<ssize_t>(sizeof record))
        return std::nullopt;
    EarlyEnd end;
    end.how = static_cast<EarlyEnd::How>(record.how);
    end.code = record.code;
    std::string_view tail(record.tail, std::min<std::size_t>(record.tailSize, sizeof record.tail));
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.remove_suffix(1);
    if (const auto newline = tail.find_last_of('\n'); newline != std::string_view::npos)
        tail.remove_prefix(newline + 1);
    // A few hundred bytes of it, the end kept, never half a character.
    constexpr std::size_t kMost = 300;
    bool cut = false;
    if (tail.size() > kMost) {
        tail.remove_prefix(tail.size() - kMost);
        cut = true;
    }
    while (cut && !tail.empty() && (static_cast<unsigned char>(tail.front()) & 0xC0) == 0x80)
        tail.remove_prefix(1);
    end.lastLine = (cut ? "..." : "") + std::string(tail);
    return end;
}

std::string describeEarlyEnd(const std::string& program, const EarlyEnd& end) {
    std::string line = program;
    if (end.how == EarlyEnd::How::Signalled) {
        line += " ended by signal " + std::to_string(end.code);
        if (const char* name = strsignal(end.code))
            line += std::string(" (") + name + ")";
    } else if (end.how == EarlyEnd::How::Exited) {
        line += " failed with status " + std::to_string(end.code);
    } else {
        line += " is running";
    }
    if (!end.lastLine.empty())
        line += ": " + end.lastLine;
    return line;
}

std::string findProgram(const std::string& name, const std::vector<std::string>& dirs) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return {};
    }
    auto isCandidate = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    };
    for (const auto& dir : dirs) {
        // An empty entry would mean the working directory: never searched.
        if (dir.empty())
            continue;
        if (auto found = findIgnoringCase(dir, name, isCandidate))
            return joinHost(dir, *found);
    }
    return {};
}

}  // namespace trovix
