// Changes to the entries of one host directory, from inotify.
#include "host/core/files/dir_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/core/base/syscalls.h"

namespace trovix {

namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                             IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// Past this many names a burst is a change, whatever each name did.
constexpr std::size_t kMostNames = 4096;

}  // namespace

DirectoryWatch::DirectoryWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0)
        initError_ = errno;
}

DirectoryWatch::~DirectoryWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

Status DirectoryWatch::follow(const std::string& hostDir, bool showHidden) {
    stop();
    if (fd_ < 0)
        return Error{"Cannot watch", hostDir, std::strerror(initError_)};
    wd_ = inotify_add_watch(fd_, hostDir.c_str(), kEvents);
    watchError_ = wd_ < 0 ? errno : 0;
    if (wd_ < 0)
        return Error{"Cannot watch", hostDir, std::strerror(watchError_)};
    dir_ = hostDir;
    showHidden_ = showHidden;
    return {};
}

DirectoryWatch::Unwatched DirectoryWatch::unwatched() const {
    if (fd_ < 0)
        return Unwatched::NoInstance;
    // ENOSPC: the user's watches are all taken; ENOMEM: the kernel's room for them.
    if (watchError_ == ENOSPC || watchError_ == ENOMEM)
        return Unwatched::NoWatch;
    return Unwatched::No;
}

void DirectoryWatch::stop() {
    if (wd_ >= 0)
        inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    dir_.clear();
    // What the old directory told is no news about the next one.
    read();
    take();
}

void DirectoryWatch::note(const std::string& name, Op op) {
    if ((!showHidden_ && name.front() == '.') || name.find('\\') != std::string::npos)
        return;  // a listing never shows it
    if (names_.size() >= kMostNames) {
        changes_.entries = true;
        return;
    }
    auto [it, first] = names_.try_emplace(name, op, op);
    if (!first)
        it->second.second = op;
}

void DirectoryWatch::read() {
    if (fd_ < 0)
        return;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = retryInterrupted([&] { return ::read(fd_, buffer, sizeof buffer); });
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                changes_.entries = true;
                continue;
            }
            // Events of a watch given up before come still: passed over.
            if (e->wd != wd_ || wd_ < 0)
                continue;
            if (e->mask & IN_UNMOUNT)
                changes_.unmounted = true;
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                changes_.gone = true;
            if (e->mask & IN_IGNORED) {
                wd_ = -1;  // the kernel dropped the watch
                continue;
            }
            if (e->len == 0 || e->name[0] == '\0')
                continue;
            if (e->mask & (IN_CREATE | IN_MOVED_TO))
                note(e->name, Op::Made);
            else if (e->mask & (IN_DELETE | IN_MOVED_FROM))
                note(e->name, Op::Removed);
        }
    }
}

DirectoryWatch::Changes DirectoryWatch::take() {
    Changes out = changes_;
    for (const auto& [name, ops] : names_) {
        // Made and then removed again: the listing is as it was.
        if (!(ops.first == Op::Made && ops.second == Op::Removed))
            out.entries = true;
    }
    changes_ = {};
    names_.clear();
    return out;
}

}  // namespace trovix
