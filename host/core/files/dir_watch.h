// Changes to the entries of one host directory, as inotify tells them.
#pragma once

#include <map>
#include <string>

#include "host/core/base/result.h"

namespace trovix {

class DirectoryWatch {
public:
    DirectoryWatch();
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Readable when the kernel has something to tell; -1 without inotify.
    int fd() const { return fd_; }
    // Why the kernel gives no watch at all: no inotify instance was left
    // for this one, or the last follow found no watch left.
    enum class Unwatched { No, NoInstance, NoWatch };
    Unwatched unwatched() const;
    // Watches `hostDir` in place of the directory before. Names a listing
    // leaves out (hidden ones unless `showHidden`) change nothing.
    Status follow(const std::string& hostDir, bool showHidden);
    void stop();
    const std::string& directory() const { return dir_; }

    struct Changes {
        bool entries = false;    // an entry was made, removed or renamed
        bool gone = false;       // the directory itself was removed or moved
        bool unmounted = false;  // the file system under it went away
    };
    // Reads what the kernel has told so far, without waiting.
    void read();
    // Something was read since the last take.
    bool pending() const {
        return changes_.entries || changes_.gone || changes_.unmounted || !names_.empty();
    }
    // What was read since the last take. A name made and removed again in
    // between (a program's scratch file) is no change.
    Changes take();

private:
    enum class Op { Made, Removed };
    void note(const std::string& name, Op op);

    int fd_ = -1;
    int initError_ = 0;   // errno of inotify_init1, when it failed
    int watchError_ = 0;  // errno of the last inotify_add_watch, 0 when it worked
    int wd_ = -1;
    std::string dir_;
    bool showHidden_ = false;
    Changes changes_;
    // The first and the last thing that happened to each name since the take.
    std::map<std::string, std::pair<Op, Op>> names_;
};

}  // namespace trovix
