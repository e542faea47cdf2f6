// The one rule every move obeys, whatever asked for it, and where the form
// goes when the directory it shows is gone.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "form/methods.h"
#include "host/core/base/translate.h"
#include "host/core/paths/dospath.h"
#include "host/core/tables/wait.h"

namespace trovix::form {

namespace {

// A NUL cannot show on the status line; the sign for it can.
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\0')
            out += "\xe2\x90\x80";  // U+2400 SYMBOL FOR NULL
        else
            out += c;
    }
    return out;
}

std::string hostParent(const std::string& hostPath) {
    const auto slash = hostPath.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
}

bool isHostDirectory(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> Methods::moveRefusal(std::string_view dos,
                                                std::string_view named) const {
    const std::string name = shown(named);
    if (dos.find('\0') != std::string_view::npos)
        return fill(_("Cannot go to {1}: it holds a NUL character"), {name});
    const std::optional<DosPath> parsed = parseDosPath(dos);
    if (!parsed)
        return fill(_("Cannot go to {1}: it is not a DOS path"), {name});
    const std::string letter(1, parsed->drive);
    const std::optional<std::string> root = host_.driveMap().root(parsed->drive);
    if (!root)
        return fill(_("Cannot go to {1}: drive {2}: is not mapped"), {name, letter});
    const std::optional<std::string> hostPath = host_.toHost(formatDosPath(*parsed));
    struct stat st {};
    if (!hostPath || ::stat(hostPath->c_str(), &st) != 0) {
        const int err = hostPath ? errno : ENOENT;
        if (err != ENOENT && err != ENOTDIR)
            return fill(_("Cannot go to {1}: {2}"), {name, std::strerror(err)});
        if (parsed->components.empty()) {
            return fill(_("Cannot go to {1}: the directory of drive {2}:, {3}, does not exist"),
                        {name, letter, *root});
        }
        return fill(_("Cannot go to {1}: it does not exist"), {name});
    }
    if (!S_ISDIR(st.st_mode))
        return fill(_("Cannot go to {1}: it is not a directory"), {name});
    return std::nullopt;
}

std::optional<std::string> Methods::leaveGoneDirectory() {
    // One wait budget for the tables, as a double-click has.
    TableEventScope move;
    const std::string here = Verzeichnis.value();
    if (!here.empty() && !moveRefusal(here, here)) {
        doubleClickPathEntry(here);
        return here;
    }
    // Up from where it was on the disk: a drive that is gone has no DOS
    // path left to climb, and the drive that holds what is left may be
    // another one.
    std::string at = shownHost_;
    if (at.empty())
        at = host_.toHost(here).value_or("");
    while (!at.empty() && at.front() == '/') {
        if (isHostDirectory(at)) {
            if (std::optional<std::string> dos = host_.toDos(at)) {
                std::string entry = *dos;
                if (entry.back() != '\\')
                    entry += '\\';
                if (doubleClickPathEntry(entry))
                    return entry;
            }
        }
        if (at == "/")
            break;
        at = hostParent(at);
    }
    return std::nullopt;
}

void Methods::leaveGone(DirectoryGone how) {
    const std::string was = Verzeichnis.value();
    const std::optional<std::string> went = leaveGoneDirectory();
    if (went == was)
        return;  // it stands again: listed as it is now
    const bool removed = how == DirectoryGone::Removed;
    if (!went) {
        form_.message(
            removed ? fill(_("The directory {1} is gone: it was removed or moved away"), {was})
                    : fill(_("The directory {1} is gone: its volume was unmounted"), {was}));
        return;
    }
    form_.message(
        removed ? fill(_("The directory {1} is gone: it was removed or moved away; showing {2}"),
                       {was, *went})
                : fill(_("The directory {1} is gone: its volume was unmounted; showing {2}"),
                       {was, *went}));
}

}  // namespace trovix::form
