// The desktop's places: the home directory, the XDG user directories and
// the GTK bookmarks, read from the files the desktop keeps them in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/core/base/result.h"
#include "host/core/desktop/bookmarks.h"

namespace trovix {

// Where the desktop's files are: $HOME and $XDG_CONFIG_HOME (~/.config),
// holding user-dirs.dirs and gtk-3.0/bookmarks. An empty home: no places.
struct DesktopFiles {
    std::string home;
    std::string configHome;
    std::string userDirsFile() const { return configHome + "/user-dirs.dirs"; }
    std::string bookmarksFile() const { return configHome + "/gtk-3.0/bookmarks"; }
    static DesktopFiles fromEnvironment();
};

struct Place {
    enum class Kind { Home, UserDir, Bookmark };
    Kind kind = Kind::Home;
    std::string label;  // a user directory's own name, a bookmark's label; "" for home
    std::string path;   // the host directory
    std::optional<Bookmark> bookmark;  // for a bookmark: its line, to remove it by
    bool operator==(const Place&) const = default;
};

struct Places {
    // Home, then the user directories that exist, then every bookmark
    // (those whose directory is gone too: they are shown, not entered).
    std::vector<Place> places;
    // Why a file could not be read (too large, unreadable), or nothing.
    std::optional<Error> problem;
};

// Read afresh each time, so that bookmarks another program changed show.
Places readPlaces(const DesktopFiles& files);

// Adds `path` to the bookmarks file, making the file if there is none;
// false when a bookmark names that directory already.
Result<bool> addBookmark(const DesktopFiles& files, const std::string& path);
// Takes the bookmark's line out of the file; false when the file holds it
// no longer.
Result<bool> removeBookmark(const DesktopFiles& files, const Bookmark& bookmark);

// True when `path` is a directory now (links followed).
bool isDirectoryNow(const std::string& path);

}  // namespace trovix
