// The XDG user directories (Desktop, Documents, Downloads...) as
// user-dirs.dirs names them, for the places Trovix offers.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

// The assignments of a user-dirs.dirs text, by name ("DESKTOP" for
// XDG_DESKTOP_DIR), each an absolute host path. A value is a double-quoted
// "$HOME/..." or "/...", a backslash taking the next character as it is;
// a later line for the same name wins. Lines of any other form (comments,
// unquoted values, relative paths) are left out.
std::map<std::string, std::string> parseUserDirs(std::string_view text, const std::string& home);

struct UserDir {
    std::string name;  // "DESKTOP", "DOCUMENTS", ...
    std::string path;
    bool operator==(const UserDir&) const = default;
};

// Desktop, Documents, Downloads, Music, Pictures and Videos, in that order,
// as far as `dirs` names them; Desktop is ~/Desktop where it names none, as
// for every other program. One set to the home directory itself is turned
// off, as xdg-user-dirs writes it, and left out.
std::vector<UserDir> placesOfUserDirs(const std::map<std::string, std::string>& dirs,
                                      const std::string& home);

}  // namespace trovix
