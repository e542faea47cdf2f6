// System calls as the host makes them; see syscalls.h.
#include "host/core/base/syscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace trovix {

// Moves whole buffers through descriptors, looping over partial transfers and over calls a signal
// interrupted, and turns errno values into words. readRegularFile checks that the open descriptor
// is a regular file before readAll drains it, and keeps the errno of the step that failed.
// writeAll treats a write of zero bytes as failure, since looping on it might never end.
bool writeAll(int fd, const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = retryInterrupted([&] { return ::write(fd, next, size); });
        if (n <= 0)
            return false;
        next += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, std::string& out, std::size_t most) {
    char buffer[8192];
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = retryInterrupted([&] { return ::read(fd, buffer, sizeof buffer); });
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        // Compared with the room left, since got + n could wrap when most is kNoLimit. The chunk
        // that goes over is not appended.
        if (static_cast<std::size_t>(n) > most - got) {
            errno = EFBIG;
            return false;
        }
        got += static_cast<std::size_t>(n);
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

FileText readRegularFile(const std::string& path, std::size_t most) {
    FileText out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    struct stat st;
    // Each errno is stored before close, which may overwrite it.
    if (::fstat(fd, &st) != 0)
        out.error = errno;
    else if (!S_ISREG(st.st_mode))
        out.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (!readAll(fd, out.text, most))
        out.error = errno;
    ::close(fd);
    if (out.error != 0)
        out.text.clear();
    return out;
}

std::string errnoText(int error) {
    if (error == ENOENT)
        return "no such file";
    std::string text = std::strerror(error);
    // Only an ASCII capital is lowered; a multibyte first letter stays intact.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace trovix
