// Children for the tests: a pipe for the result, and the limits they set.
#include "tests/support/in_child.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

namespace trovix::testing {

std::string inChild(const std::function<std::string()>& body, bool asNobody) {
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "fork failed";
    }
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        // Groups and gid go before uid: once setuid has given up root, the other two calls would
        // be refused.
        if (asNobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            result = "cannot become nobody";
        } else {
            // Nothing may unwind into the test framework's copy in the child.
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("exception: ") + e.what();
            } catch (...) {
                result = "exception";
            }
        }
        ssize_t ignored = write(fds[1], result.data(), result.size());
        (void)ignored;
        close(fds[1]);
        // _exit skips the atexit handlers and the stdio buffers copied from the parent, which
        // would otherwise run or be flushed twice.
        _exit(0);
    }
    // While the parent holds its own write end open, read never reports end of file and the loop
    // below would hang.
    close(fds[1]);
    std::string result;
    char buf[4096];
    ssize_t n;
    // The pipe is drained before waitpid, since a child whose result exceeds the pipe's capacity
    // blocks in write until someone reads. An interrupted read is retried.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            result.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return "crashed: signal " + std::to_string(WTERMSIG(status)) +
               (result.empty() ? "" : ": " + result);
    return result;
}

bool canBecomeNobody() {
    // Dropping root cannot be undone, so a throwaway child tries it; the answer is kept for later
    // calls.
    static const bool can = [] {
        const pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0)
            _exit(setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 ? 0 : 1);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR)
                return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return can;
}

bool limitFileSize(std::size_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    // The hard limit drops too, so an unprivileged process cannot raise it again.
    struct rlimit limit = {bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

namespace {

bool writeText(const char* path, const std::string& text) {
    // Without O_CREAT, a missing control file makes this fail.
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

}  // namespace

bool denyInotify(Inotify what) {
    // Read before unshare: until a map is written, the new namespace reports the overflow ids
    // instead.
    const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER) != 0)
        return false;
    // The same user inside as outside, so that every file stays reachable.
    writeText("/proc/self/setgroups", "deny");
    // With uid 1000 the line is "0 1000 1": id 0 inside stands for 1000 outside, for a single id.
    // An unprivileged process may write gid_map only after setgroups is denied.
    if (!writeText("/proc/self/uid_map", "0 " + uid + " 1") ||
        !writeText("/proc/self/gid_map", "0 " + gid + " 1"))
        return false;
    return writeText(what == Inotify::Instances ? "/proc/sys/user/max_inotify_instances"
                                                : "/proc/sys/user/max_inotify_watches",
                     "0");
}

bool mountSmallTmpfs(const std::string& dir, const std::string& size) {
    // Mounts are made private first, as under shared propagation the tmpfs would also appear in
    // the parent's namespace.
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

}  // namespace trovix::testing
