// What the dBASE reader's files share: reads that stop at the end of a
// file, and blanks trimmed; numbers in either byte order come with it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/base/byte_order.h"
#include "host/core/base/syscalls.h"
#include "host/core/text/text.h"

namespace trovix::detail {

// Reads up to `size` bytes at `offset`, retrying interrupted and short reads.
inline bool readAt(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = retryInterrupted([&] {
            return ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        });
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

inline std::uint64_t sizeOf(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

inline std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

inline std::string_view trimBoth(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    return s;
}

inline bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

inline std::string number(long long value) {
    return std::to_string(value);
}

}  // namespace trovix::detail
