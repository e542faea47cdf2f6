// Paths typed into currPath, and one level up: each becomes the entry of the
// path list that a double-click would move to, and goes through that method.
#include <cstdlib>

#include "form/methods.h"
#include "host/core/paths/dospath.h"

namespace trovix::form {

namespace {

bool isHostForm(std::string_view text) {
    return !text.empty() && (text.front() == '/' || text.front() == '~');
}

std::string homeDir() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// "~" and "~/src" name the user's home; "~other" is taken as written.
std::string expandHome(const std::string& text) {
    if (text == "~" || text.rfind("~/", 0) == 0)
        return homeDir() + text.substr(1);
    return text;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

// The DOS directory a typed text names, without its final '\', or why it
// names none. Accepted: a DOS path ("C:\DATA", "c:\data\sub\"), a host path
// ("/home/me/src", "~/src"), and a path from Verzeichnis ("SUB", "..",
// "\DATA" from its drive's root).
Result<std::string> Methods::typedDirectory(const std::string& text) const {
    const std::string typed = trim(text);
    auto refuse = [&](const std::string& reason) -> Result<std::string> {
        return Error{"Cannot go to", typed, reason};
    };
    if (typed.empty())
        return refuse("type a directory to go to");
    // Before anything reads it: the system would stop at the NUL.
    if (typed.find('\0') != std::string::npos)
        return Error{*moveRefusal(typed, typed), "", ""};
    std::string hostPath;
    std::optional<char> drive;  // a DOS path keeps the drive it was typed on
    if (isHostForm(typed)) {
        hostPath = normaliseHostPath(expandHome(typed));
        if (hostPath.empty() || hostPath.front() != '/')
            return refuse("no such user's home");
    } else {
        std::string dos = typed;
        if (!parseDosPath(dos)) {
            const std::string here = Verzeichnis.value();
            if (here.size() < 2 || here[1] != ':')
                return refuse("there is no current directory to start from");
            dos = isSeparator(dos.front()) ? here.substr(0, 2) + dos : here + "\\" + dos;
        }
        const std::optional<DosPath> parsed = parseDosPath(dos);
        if (!parsed || !host_.driveMap().root(parsed->drive))
            return refuse(std::string("drive ") + (parsed ? parsed->drive : '?') +
                          ": is not mapped");
        drive = parsed->drive;
        hostPath = host_.toHost(formatDosPath(*parsed)).value_or("");
    }
    // Back to a DOS path from the disk, so that the case is the disk's.
    std::optional<std::string> dos;
    if (drive)
        dos = hostToDos(DriveMap({{*drive, *host_.driveMap().root(*drive)}}), hostPath);
    else
        dos = host_.toDos(hostPath);
    if (!dos)
        return refuse("no drive holds it");
    if (std::optional<std::string> refused = moveRefusal(*dos, typed))
        return Error{*refused, "", ""};
    return *dos;
}

// Enter in currPath: to the typed directory, as a double-click on its entry.
bool Methods::currPathCommit(const std::string& text) {
    const Result<std::string> dir = typedDirectory(text);
    if (!dir) {
        // The form's own line, so that it goes once a typed path is taken.
        form_.message(dir.error().message());
        return false;
    }
    std::string entry = *dir;
    if (entry.back() != '\\')
        entry += '\\';
    return doubleClickPathEntry(entry);
}

// Tab in currPath: the last name typed, completed when exactly one
// subdirectory starts with it. The text keeps the form it was typed in.
std::optional<std::string> Methods::currPathComplete(const std::string& text) const {
    const auto cut = text.find_last_of(isHostForm(text) ? "/" : "\\/");
    const std::string head = cut == std::string::npos ? "" : text.substr(0, cut + 1);
    const std::string partial = cut == std::string::npos ? text : text.substr(cut + 1);
    if (partial == "." || partial == "..")
        return std::nullopt;
    std::string dir;
    if (head.empty()) {
        if (isHostForm(text) || parseDosPath(text))
            return std::nullopt;
        dir = Verzeichnis.value();
        if (dir.size() < 2 || dir[1] != ':')
            return std::nullopt;
    } else {
        const Result<std::string> resolved = typedDirectory(head);
        if (!resolved)
            return std::nullopt;
        dir = *resolved;
    }
    if (dir.back() != '\\')
        dir += '\\';
    FileSystem fs(host_);
    std::optional<std::string> only;
    for (bool found = fs.findFirst(dir + "*"); found; found = fs.findNext()) {
        const DirEntry* entry = fs.current();
        if (!entry || !entry->isDir || entry->name == ".")
            continue;
        if (entry->name.size() < partial.size() ||
            !equalsIgnoringCase(std::string_view(entry->name).substr(0, partial.size()), partial))
            continue;
        if (only)
            return std::nullopt;
        only = entry->name;
    }
    if (!only)
        return std::nullopt;
    const char separator = isHostForm(text) || head.find('/') != std::string::npos ? '/' : '\\';
    return head + *only + separator;
}

// Backspace and Alt+Up: to the parent of Verzeichnis; at a root, nowhere.
void Methods::oneLevelUp() {
    const std::string here = Verzeichnis.value();
    const std::optional<DosPath> parsed = parseDosPath(here);
    if (!parsed || parsed->components.empty())
        return;
    DosPath parent = *parsed;
    parent.components.pop_back();
    parent.trailingSeparator = true;
    doubleClickPathEntry(formatDosPath(parent));
}

}  // namespace trovix::form
