// Reading mount points from mountinfo and giving them drive letters.
#include "host/core/files/mounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "host/core/base/syscalls.h"

namespace trovix {

namespace {

// mountinfo writes a space, tab, newline or backslash in a path as \ooo.
std::string unescape(std::string_view field) {
    // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal digits after
    // it is copied as it stands.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Strictly inside: "/media/usb" is below "/media", but "/media", "/media/" and "/mediaX" are not.
bool below(std::string_view path, std::string_view dir) {
    return path.size() > dir.size() + 1 && path.substr(0, dir.size()) == dir &&
           path[dir.size()] == '/';
}

bool isVolume(const std::string& point) {
    return below(point, "/media") || below(point, "/run/media") || point == "/mnt" ||
           below(point, "/mnt");
}

// The fifth field of a line: "36 35 98:0 /root /mount/point rw ... - type source opts".
std::optional<std::string> mountPoint(std::string_view line) {
    // Each round steps past one space, so after four `at` is the start of the fifth field. The
    // field is cut out before it is unescaped, so an escaped space in the path cannot end it
    // early.
    std::size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        at = line.find(' ', at);
        if (at == std::string_view::npos)
            return std::nullopt;
        ++at;
    }
    const std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos || end == at)
        return std::nullopt;
    return unescape(line.substr(at, end - at));
}

}  // namespace

std::vector<std::string> mountedVolumes(std::string_view mountinfo) {
    std::vector<std::string> volumes;
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        const std::string_view line = mountinfo.substr(0, end);
        mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
        auto point = mountPoint(line);
        if (!point)
            continue;
        // The tests and the search for duplicates use the normalised path, which is also the one
        // returned. A point mounted over twice is listed once, at its first place.
        std::string path = normaliseHostPath(*point);
        if (!isVolume(path) || path.find('\\') != std::string::npos ||
            std::find(volumes.begin(), volumes.end(), path) != volumes.end()) {
            continue;
        }
        volumes.push_back(std::move(path));
    }
    return volumes;
}

std::vector<std::string> readMountedVolumes(const std::string& mountinfoPath) {
    std::ifstream in(mountinfoPath, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return mountedVolumes(text.str());
}

DriveMap withVolumes(const DriveMap& drives, const std::vector<std::string>& volumes) {
    return withVolumes(drives, volumes, DriveMap{});
}

// Configured drives are copied first and never replaced. Volumes then get letters in two passes:
// with D for /media/a in `before` and the volumes /media/b, /media/a, the first pass gives D back
// to /media/a and the second gives /media/b E. A single pass would hand D to /media/b.
DriveMap withVolumes(const DriveMap& configured, const std::vector<std::string>& volumes,
                     const DriveMap& before) {
    std::map<char, std::string> entries = configured.entries();
    auto mapped = [&](const std::string& volume) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const auto& entry) { return entry.second == volume; });
    };
    // The drives that stay keep their letters.
    for (const std::string& volume : volumes) {
        if (mapped(volume))
            continue;
        for (const auto& [letter, dir] : before.entries()) {
            // A letter the configuration now uses is not taken back; that volume waits for the
            // second pass.
            if (dir == volume && !entries.count(letter)) {
                entries[letter] = volume;
                break;
            }
        }
    }
    // The letter only moves forward, since those behind it are already taken.
    char letter = 'D';
    for (const std::string& volume : volumes) {
        if (mapped(volume))
            continue;
        while (letter <= 'Z' && entries.count(letter))
            ++letter;
        // With D to Z used up, the remaining volumes without a letter get no drive.
        if (letter > 'Z')
            break;
        entries[letter] = volume;
    }
    return DriveMap(std::move(entries));
}

MountWatch::MountWatch(const std::string& mountinfoPath)
    : fd_(::open(mountinfoPath.c_str(), O_RDONLY | O_CLOEXEC)) {}

MountWatch::~MountWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

// The descriptor stays open between calls, so each call rewinds it first; otherwise a second call
// would go on from where the last read ended. If the open failed, there are simply no volumes.
std::vector<std::string> MountWatch::volumes() {
    if (fd_ < 0)
        return {};
    std::string text;
    ::lseek(fd_, 0, SEEK_SET);
    readAll(fd_, text);
    return mountedVolumes(text);
}

}  // namespace trovix
