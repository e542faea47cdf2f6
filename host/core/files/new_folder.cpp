// A new folder: its name checked, then made, nothing made when refused.
#include "host/core/files/new_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/core/base/translate.h"
#include "host/core/text/text.h"

namespace trovix {

// Refuses a bad name before any system call, then leaves the rest to a single mkdir, whose errno
// becomes a sentence; an empty optional means success.
std::optional<std::string> folderNameRefusal(std::string_view name) {
    if (isBlank(name))
        return std::string(_("A new folder needs a name."));
    // The explicit length 3 keeps the NUL in the set; one let through would end the path early at
    // c_str(), so "a\0b" would make "a".
    if (name.find_first_of(std::string_view("\\/\0", 3)) != std::string_view::npos)
        return std::string(_("A folder's name cannot hold \\ or /."));
    if (name == "." || name == "..")
        return std::string(_("\".\" and \"..\" name folders that are there already."));
    return std::nullopt;
}

std::string folderFailure(int err, std::string_view name) {
    switch (err) {
        case EEXIST:
            return fill(_("There is already a file or folder named {1} here."), {name});
        case EACCES:
        case EPERM:
            return _("You may not make a folder here: permission denied.");
        case EROFS:
            return _("No folder can be made here: the file system is read-only.");
        // ENOENT, for one, lands here when the parent directory is gone, since mkdir makes only
        // the last component.
        default:
            return fill(_("The folder cannot be made: {1}."), {std::strerror(err)});
    }
}

std::optional<std::string> makeFolder(const std::string& dir, std::string_view name) {
    if (auto refused = folderNameRefusal(name))
        return refused;
    // "/" and "a" give "/a", "/mnt" and "a" give "/mnt/a".
    const std::string path = dir + (dir.ends_with('/') ? "" : "/") + std::string(name);
    // An entry of any kind there, a link that points nowhere too, is EEXIST.
    if (::mkdir(path.c_str(), 0777) != 0)
        return folderFailure(errno, name);
    return std::nullopt;
}

}  // namespace trovix
