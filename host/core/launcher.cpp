// Starting programs from an argument vector, detached, never through a shell.
#include "host/core/launcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/core/text.h"

namespace trovix {

namespace {

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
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
    ssize_t n;
    do {
        n = ::read(fd, head.data(), count);
    } while (n < 0 && errno == EINTR);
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

void writeErrno(int fd, int err) {
    // Best effort: should the write fail, the parent sees end of file and
    // takes the start for a success; a child can do nothing better.
    ssize_t n;
    do {
        n = ::write(fd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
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

Status launchDetached(const std::string& hostPath, const std::vector<std::string>& args) {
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

    // Everything the children need is made here: after fork in a threaded
    // process only async-signal-safe calls are allowed.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(hostPath.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof defaultAction);
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigset_t all, none, saved;
    sigfillset(&all);
    sigemptyset(&none);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return failure(reasonForErrno(errno));
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    // Signals stay blocked across fork so that none of the parent's handlers
    // runs in a child before the dispositions are reset.
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t child = fork();
    if (child == 0) {
        ::close(report[0]);
        // A session of its own: the program outlives us and a Ctrl-C in our
        // terminal does not reach it.
        setsid();
        const pid_t grandchild = forkInChild();
        if (grandchild < 0) {
            writeErrno(report[1], errno);
            _exit(1);
        }
        if (grandchild > 0)
            _exit(0);
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &defaultAction, nullptr);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // NOTE: stdout may be the pipe of a script reading a --pick answer;
        // a program we start must neither write into it nor hold it open.
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
        }
#ifdef CLOSE_RANGE_CLOEXEC
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
        execve(argv[0], argv.data(), environ);
        writeErrno(report[1], errno);
        _exit(127);
    }
    const int forkError = child < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::close(report[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (child < 0) {
        ::close(report[0]);
        return failure(reasonForErrno(forkError));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // End of file means exec succeeded: the write end closed with it.
    int childError = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof childError))
        return failure(reasonForErrno(childError));
    return {};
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
        const std::string base = dir.back() == '/' ? dir : dir + "/";
        if (isCandidate(base + name))
            return base + name;
        DIR* d = opendir(dir.c_str());
        if (!d)
            continue;
        std::vector<std::string> matches;
        while (const dirent* e = readdir(d)) {
            if (equalsIgnoringCase(e->d_name, name))
                matches.emplace_back(e->d_name);
        }
        closedir(d);
        std::sort(matches.begin(), matches.end());
        for (const auto& m : matches) {
            if (isCandidate(base + m))
                return base + m;
        }
    }
    return {};
}

}  // namespace trovix
