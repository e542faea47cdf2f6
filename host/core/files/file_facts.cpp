// File sizes and times for the status line.
#include "host/core/files/file_facts.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>

#include "host/core/base/translate.h"

namespace trovix {

std::optional<FileFacts> fileFacts(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0)
        return std::nullopt;
    FileFacts facts;
    facts.size = static_cast<std::uint64_t>(st.st_size);
    facts.modified = st.st_mtime;
    facts.isDir = S_ISDIR(st.st_mode);
    return facts;
}

// The stat follows links, so a link to a directory is stamped by its target. A path that is not a
// directory gives nothing, just as a failed stat does.
std::optional<DirStamp> dirStamp(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    DirStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    // The cast comes before the multiplication so that the product is worked out in 64 bits
    // whatever the width of time_t.
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

// 12345 becomes 12.345 and prints as "12.3 kB"; 999960 becomes 999.96, is divided once more and
// prints as "1.0 MB".
std::string formatSize(std::uint64_t bytes) {
    if (bytes < 1000)
        return fill(_n("{1} byte", "{1} bytes", static_cast<unsigned long>(bytes)),
                    {std::to_string(bytes)});
    static constexpr std::array<const char*, 6> kUnits = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // 999.96 kB would print as 1000.0 kB: move up a unit before rounding does.
    while (value >= 999.95 && unit + 1 < kUnits.size()) {
        value /= 1000.0;
        ++unit;
    }
    std::array<char, 32> out{};
    // The largest 64-bit count comes to about 18.4 EB, so the text fits the buffer easily.
    std::snprintf(out.data(), out.size(), "%.1f %s", value, kUnits[unit]);
    return out.data();
}

std::string formatTime(std::time_t when) {
    std::tm local{};
    if (!::localtime_r(&when, &local))
        return {};
    std::array<char, 64> out{};
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the
    // string is built from the count.
    const std::size_t n = std::strftime(out.data(), out.size(), "%x %H:%M", &local);
    return std::string(out.data(), n);
}

}  // namespace trovix
