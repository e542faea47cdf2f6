// Reading user-dirs.dirs as the desktop's libraries read it.
#include "host/core/desktop/user_dirs.h"

#include <optional>
#include <utility>

#include "host/core/paths/dospath.h"

namespace trovix {

namespace {

// Moves the caller's view forward, so each step of assignment goes on where the last one stopped.
void skipBlanks(std::string_view& s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// XDG_NAME_DIR="value": the name and the path, or nothing.
std::optional<std::pair<std::string, std::string>> assignment(std::string_view line,
                                                              const std::string& home) {
    // With home "/home/ann", the line XDG_MUSIC_DIR="$HOME/Tunes" gives the name "MUSIC" and the
    // path "/home/ann/Tunes".
    skipBlanks(line);
    constexpr std::string_view kPrefix = "XDG_", kSuffix = "_DIR";
    if (!line.starts_with(kPrefix))
        return std::nullopt;
    line.remove_prefix(kPrefix.size());
    std::size_t n = 0;
    while (n < line.size() && isNameChar(line[n]))
        ++n;
    std::string_view key = line.substr(0, n);
    // The scan took the suffix along, as in "MUSIC_DIR". The size test refuses XDG__DIR, where
    // nothing would be left for the name.
    if (!key.ends_with(kSuffix) || key.size() == kSuffix.size())
        return std::nullopt;
    key.remove_suffix(kSuffix.size());
    line.remove_prefix(n);
    skipBlanks(line);
    if (line.empty() || line.front() != '=')
        return std::nullopt;
    line.remove_prefix(1);
    skipBlanks(line);
    if (line.empty() || line.front() != '"')
        return std::nullopt;
    line.remove_prefix(1);
    // The value ends at the line's last quote; what follows it is ignored.
    const std::size_t close = line.rfind('"');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view quoted = line.substr(0, close);
    std::string value;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        // The character after a backslash is taken unseen, so an escaped backslash does not escape
        // what follows it. A lone backslash at the end of the value stays as it is.
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        value += quoted[i];
    }
    std::string path;
    constexpr std::string_view kHome = "$HOME";
    if (std::string_view(value).starts_with(kHome)) {
        const std::string rest = value.substr(kHome.size());
        if (!rest.empty() && rest.front() != '/')
            return std::nullopt;  // "$HOMEX" names no directory of home
        // A bare "$HOME" leaves `rest` empty and gives the home directory itself, which
        // placesOfUserDirs later takes as turned off.
        path = home + rest;
    } else if (!value.empty() && value.front() == '/') {
        path = value;
    } else {
        return std::nullopt;
    }
    // System calls end a path at the first NUL, so such a value would reach another directory than
    // the one it spells.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return std::make_pair(std::string(key), normaliseHostPath(path));
}

}  // namespace

std::map<std::string, std::string> parseUserDirs(std::string_view text, const std::string& home) {
    std::map<std::string, std::string> dirs;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further newline `end` is npos, and substr then takes all that is left, so a
        // last line with no newline counts too.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A line that does not parse leaves an earlier value for the same name in place.
        if (auto set = assignment(line, home))
            dirs[set->first] = set->second;
    }
    return dirs;
}

std::vector<UserDir> placesOfUserDirs(const std::map<std::string, std::string>& dirs,
                                      const std::string& home) {
    std::vector<UserDir> out;
    // Normalised as the parsed paths are, so that the comparison below sees both in the same form.
    const std::string ownHome = normaliseHostPath(home);
    for (const char* name : {"DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "VIDEOS"}) {
        auto it = dirs.find(name);
        std::string path;
        // The Desktop default is for a missing entry only. A DESKTOP entry set to home is found
        // here, equals ownHome and is dropped, not replaced by ~/Desktop.
        if (it != dirs.end())
            path = it->second;
        else if (std::string_view(name) == "DESKTOP")
            path = ownHome + "/Desktop";
        if (path.empty() || path == ownHome)
            continue;
        out.push_back({name, path});
    }
    return out;
}

}  // namespace trovix
