// System calls as the host makes them: retried when a signal interrupts
// them, whole files read and written, and their failures in words.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>

namespace trovix {

// `call()` again for as long as a signal interrupts it (it fails with
// EINTR); its last result. Async-signal-safe when `call` is, for a child
// between fork and exec.
template <class Call>
auto retryInterrupted(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Writes all `size` bytes; false when a write fails or writes nothing.
// Async-signal-safe.
bool writeAll(int fd, const void* data, std::size_t size);

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// Appends what `fd` holds from its offset to its end; false when a read
// fails, or (errno EFBIG) when it holds more than `most` bytes, with what
// came before appended.
bool readAll(int fd, std::string& out, std::size_t most = kNoLimit);

// The whole of a regular file, opened without blocking so that a FIFO in
// its place cannot hang the caller.
struct FileText {
    std::string text;  // empty unless read whole
    // errno of what failed: EISDIR for a directory, EINVAL for another
    // kind of file, EFBIG for one of more than `most` bytes.
    int error = 0;
};
FileText readRegularFile(const std::string& path, std::size_t most = kNoLimit);

// An errno for a status line, as a clause after a colon: "no such file",
// "permission denied".
std::string errnoText(int error);

}  // namespace trovix
