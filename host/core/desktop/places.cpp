// The places of the desktop, put together from its files.
#include "host/core/desktop/places.h"

#include <sys/stat.h>

#include "host/core/desktop/user_dirs.h"
#include "host/core/paths/host_names.h"
#include "host/core/system/settings.h"
#include "host/core/system/user_file.h"

namespace trovix {

namespace {

// Both files hold a line per directory; a larger one is not what it says.
constexpr std::size_t kLargestDesktopFile = 1024 * 1024;

// The last name of a path; the whole path where it ends in '/', as "/" does.
std::string nameOf(const std::string& path) {
    std::string name = lastName(path);
    return name.empty() ? path : name;
}

}  // namespace

DesktopFiles DesktopFiles::fromEnvironment() {
    return DesktopFiles{homeDirectory(), configHomeDirectory()};
}

// An empty path is refused before stat, and a stat that fails for whatever reason also gives
// false.
bool isDirectoryNow(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Each file is handled on its own: a failure is noted in `problem`, and the places from the other
// source still come. With no home, neither file is read.
Places readPlaces(const DesktopFiles& files) {
    Places out;
    if (files.home.empty())
        return out;
    out.places.push_back(Place{Place::Kind::Home, "", files.home, std::nullopt});

    const auto userDirs = readUserFile(files.userDirsFile(), kLargestDesktopFile);
    // `problem` holds one error, so a later failure on the bookmarks file replaces this one.
    if (!userDirs)
        out.problem = userDirs.error();
    // An error and an absent text both give an empty map; placesOfUserDirs then still offers
    // ~/Desktop, which is listed if it exists.
    const auto named = userDirs && *userDirs ? parseUserDirs(**userDirs, files.home)
                                             : std::map<std::string, std::string>{};
    for (const UserDir& dir : placesOfUserDirs(named, files.home)) {
        if (isDirectoryNow(dir.path))
            out.places.push_back(Place{Place::Kind::UserDir, nameOf(dir.path), dir.path, {}});
    }

    const auto bookmarks = readUserFile(files.bookmarksFile(), kLargestDesktopFile);
    if (!bookmarks)
        out.problem = bookmarks.error();
    if (bookmarks && *bookmarks) {
        for (Bookmark& b : parseBookmarks(**bookmarks)) {
            // Label and path are copied out first because `b` is then moved whole into the Place,
            // where removeBookmark needs its line.
            std::string label = bookmarkLabel(b);
            std::string path = b.path;
            out.places.push_back(
                Place{Place::Kind::Bookmark, std::move(label), std::move(path), std::move(b)});
        }
    }
    return out;
}

Result<bool> addBookmark(const DesktopFiles& files, const std::string& path) {
    const std::string file = files.bookmarksFile();
    const auto text = readUserFile(file, kLargestDesktopFile);
    if (!text)
        return text.error();
    // An absent text counts as an empty one, so the first bookmark starts the file. A path already
    // bookmarked returns false before anything is written.
    const auto changed = withBookmarkAdded(text->value_or(""), path);
    if (!changed)
        return false;
    if (Status written = replaceUserFile(file, *changed, 0644); !written)
        return written.error();
    return true;
}

Result<bool> removeBookmark(const DesktopFiles& files, const Bookmark& bookmark) {
    const std::string file = files.bookmarksFile();
    const auto text = readUserFile(file, kLargestDesktopFile);
    if (!text)
        return text.error();
    // Matched by the whole line, not by path: a line edited since it was read finds no match, and
    // nothing is written.
    const auto changed = withBookmarkRemoved(text->value_or(""), bookmark.line);
    if (!changed)
        return false;
    if (Status written = replaceUserFile(file, *changed, 0644); !written)
        return written.error();
    return true;
}

}  // namespace trovix
