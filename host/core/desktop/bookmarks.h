// The GTK bookmarks file (~/.config/gtk-3.0/bookmarks), read and changed as
// GTK's file chooser does, so that both show the same bookmarks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

struct Bookmark {
    std::string path;   // the host directory the URI names
    std::string label;  // "" when the line gives none
    std::string line;   // the line as the file holds it, to remove it by
    bool operator==(const Bookmark&) const = default;
};

// The local directory a file URI names ("file:///home/ann/My%20Docs" gives
// "/home/ann/My Docs"), or nothing: another scheme, another host than
// localhost, a fragment, or an escape that is malformed or stands for NUL
// or '/'.
std::optional<std::string> pathOfFileUri(std::string_view uri);
// The file URI of a host path, escaping what a URI path cannot hold.
std::string fileUriOf(std::string_view path);

// The file's bookmarks in its order. A line is a URI, then after a space
// its label; blanks around the label are dropped. Blank lines, lines that
// are not UTF-8 and URIs that name no local directory are left out.
std::vector<Bookmark> parseBookmarks(std::string_view text);

// What a bookmark is shown as: its label, else the directory's name.
std::string bookmarkLabel(const Bookmark& bookmark);

// The text with a line for `path` (no label) added at its end, or nothing
// when a bookmark names that directory already. Every other line stays
// byte for byte.
std::optional<std::string> withBookmarkAdded(std::string_view text, const std::string& path);
// The text without the first line equal to `line`, or nothing when it
// holds none (the file changed meanwhile). Every other line stays byte for
// byte.
std::optional<std::string> withBookmarkRemoved(std::string_view text, std::string_view line);

}  // namespace trovix
