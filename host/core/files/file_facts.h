// What the status line tells about a file: its size and modification time,
// written for people in the user's locale.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace trovix {

struct FileFacts {
    std::uint64_t size = 0;
    std::time_t modified = 0;
    bool isDir = false;
};

// A directory as it stands: the same stamp later means the same entries.
struct DirStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const DirStamp&) const = default;
};
std::optional<DirStamp> dirStamp(const std::string& hostPath);

// Links followed; nothing when the path cannot be stat-ed.
std::optional<FileFacts> fileFacts(const std::string& hostPath);

// "512 bytes", "12.3 kB", "4.0 MB": decimal units, one decimal from kB on.
std::string formatSize(std::uint64_t bytes);
// The local date in the locale's form and the time to the minute:
// "24.12.2026 10:31" in a German locale.
std::string formatTime(std::time_t when);

}  // namespace trovix
