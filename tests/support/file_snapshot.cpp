// Snapshots of a path and its directory, and what differs between two.
#include "tests/support/file_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

// Captures the state of a path and of the directory around it, then describes how two captures
// differ. A test calls snapshot before and after the action it examines and hands both to changes,
// whose empty result means that nothing compared has moved. Times are reduced to whole
// nanoseconds, so that they compare as plain integers.
long long nanos(const struct timespec& t) {
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return "[" + out + "]";
}

}  // namespace

FileSnapshot snapshot(const std::string& path) {
    FileSnapshot s;
    struct stat st;
    // lstat describes a link itself, not its target. When it fails the fields keep their defaults,
    // so a missing path is still a usable snapshot.
    if (lstat(path.c_str(), &st) == 0) {
        s.exists = true;
        s.mode = st.st_mode;
        s.size = st.st_size;
        s.mtimeNs = nanos(st.st_mtim);
        if (S_ISREG(st.st_mode))
            s.bytes = readFile(path);
        if (S_ISLNK(st.st_mode)) {
            char buf[4096];
            ssize_t n = readlink(path.c_str(), buf, sizeof buf);
            // readlink adds no terminating zero, so the count it returns sets the length; a
            // failure leaves the target empty.
            s.linkTarget.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
    }
    const std::string dir = std::filesystem::path(path).parent_path();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        s.dirNames.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; unsorted, equal directories could compare as
    // different.
    std::sort(s.dirNames.begin(), s.dirNames.end());
    if (stat(dir.c_str(), &st) == 0)
        s.dirMtimeNs = nanos(st.st_mtim);
    return s;
}

std::string changes(const FileSnapshot& before, const FileSnapshot& after, bool withDirMtime) {
    std::string out;
    auto differs = [&](bool changed, const std::string& what) {
        // Each difference ends in "; ", as in "size 3 -> 5; mtime; ".
        if (changed)
            out += what + "; ";
    };
    differs(before.exists != after.exists, after.exists ? "it appeared" : "it disappeared");
    differs(before.mode != after.mode,
            "mode " + std::to_string(before.mode) + " -> " + std::to_string(after.mode));
    differs(before.size != after.size,
            "size " + std::to_string(before.size) + " -> " + std::to_string(after.size));
    differs(before.mtimeNs != after.mtimeNs, "mtime");
    differs(before.bytes != after.bytes, "bytes");
    differs(before.linkTarget != after.linkTarget,
            "link target " + before.linkTarget + " -> " + after.linkTarget);
    differs(before.dirNames != after.dirNames,
            "directory names " + joined(before.dirNames) + " -> " + joined(after.dirNames));
    differs(withDirMtime && before.dirMtimeNs != after.dirMtimeNs, "directory mtime");
    return out;
}

}  // namespace trovix::testing
