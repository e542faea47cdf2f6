// Reading a small file whole, and replacing one without a moment in which
// it is cut short.
#include "host/core/system/user_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/core/base/syscalls.h"
#include "host/core/base/translate.h"

namespace trovix {

namespace {

// The error number is passed in because clean-up calls such as close and unlink may change errno
// before the message is made.
Error failed(const char* op, const std::string& path, int err) {
    return Error{op, path, std::strerror(err)};
}

// Makes each missing directory above `path`.
Status makeParents(const std::string& path) {
    // The search starts at 1 to pass over the root's slash. For "/a/b/f" it makes "/a" and "/a/b",
    // and never "f" itself.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return failed("Cannot make the directory", dir, errno);
    }
    return {};
}

}  // namespace

Result<std::optional<std::string>> readUserFile(const std::string& path, std::size_t limit) {
    FileText file = readRegularFile(path, limit);
    switch (file.error) {
        case 0:
            return std::optional<std::string>(std::move(file.text));
        // A missing file is a success holding an empty optional, so callers can tell it from a
        // failed read.
        case ENOENT:
        case ENOTDIR:
            return std::optional<std::string>();
        case EISDIR:
        case EINVAL:
            return Error{"Cannot read", path, _("it is not a regular file")};
        case EFBIG:
            return Error{"Cannot read", path,
                         fill(_("it is larger than {1} bytes"), {std::to_string(limit)})};
        default:
            return failed("Cannot read", path, file.error);
    }
}

Status replaceUserFile(const std::string& path, std::string_view content, mode_t newMode) {
    // Replacing a link would cut it from the file it names, which is often
    // kept elsewhere on purpose.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // This refills `st` from the target, so the mode used below is the file's and not the link's.
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists) {
        if (Status made = makeParents(target); !made)
            return made;
    }
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // writes the real name over the X's, and rename and unlink use it later.
    std::string temporary = target + ".trovix-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return failed("Cannot write", target, errno);
    // The mask drops the file type bits: 0100644 becomes 0644.
    const mode_t mode = exists ? (st.st_mode & 07777) : newMode;
    // mkstemp creates the file as 0600, and fchmod sets the exact mode regardless of the umask.
    // The data is synced before the rename, so the name does not move to content still unwritten.
    bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    int err = errno;
    // close runs in either case, but its error counts only when nothing failed earlier, so the
    // first cause is the one reported.
    if (::close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        err = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failed("Cannot write", target, err);
    }
    return {};
}

}  // namespace trovix
