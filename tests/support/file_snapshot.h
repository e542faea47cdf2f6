// A record of everything about a path that a write would change, to show a
// file (and its directory) was left alone.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trovix::testing {

struct FileSnapshot {
    bool exists = false;
    mode_t mode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    std::string bytes;                  // of a regular file
    std::string linkTarget;             // of a symbolic link, which is not followed
    std::vector<std::string> dirNames;  // every name in its directory, sorted
    long long dirMtimeNs = 0;
    bool operator==(const FileSnapshot&) const = default;
};

FileSnapshot snapshot(const std::string& path);

// What differs from `before` to `after`, "" when nothing. Without
// `withDirMtime` the directory's mtime is left out, for where other files in
// the directory are written on purpose (the names are still compared).
std::string changes(const FileSnapshot& before, const FileSnapshot& after,
                    bool withDirMtime = true);

}  // namespace trovix::testing
