// Reading and changing the GTK bookmarks file, line by line.
#include "host/core/desktop/bookmarks.h"

#include "host/core/paths/dospath.h"
#include "host/core/paths/host_names.h"
#include "host/core/text/text.h"
#include "host/core/text/unicode.h"

namespace trovix {

namespace {

// Reads the bookmarks file into paths and labels, and produces changed copies of its text without
// writing anything itself. Each line is a file URI, optionally followed by a space and a label;
// pathOfFileUri() and fileUriOf() convert between URI and path. Adding and removing work on the
// original text, so lines that parseBookmarks() skips are kept. A bookmark carries its raw line,
// which is what withBookmarkRemoved() expects back.
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (foldAscii(text[i]) != foldAscii(prefix[i]))
            return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = charLength(text, i);
        // A byte of 0x80 or above that stands alone as a character cannot be valid UTF-8.
        if (n == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
        i += n;
    }
    return true;
}

// Characters a URI path carries as they are.
bool keptInUri(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Space and '%' are left out on purpose: a bare space would start the label, and a bare '%'
    // would read as an escape.
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

// Each line of the text with where it starts and ends (before its '\n').
template <class Each>
void forEachLine(std::string_view text, Each each) {
    std::size_t start = 0;
    // A final '\n' does not produce an extra empty line: "a\nb\n" gives two lines, at 0 to 1 and 2
    // to 3.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // The callback returns false to stop early.
        if (!each(text.substr(start, end - start), start, end))
            return;
        start = end + 1;
    }
}

}  // namespace

std::optional<std::string> pathOfFileUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (!startsWithIgnoringAsciiCase(uri, kScheme) || uri.find('#') != std::string_view::npos)
        return std::nullopt;
    uri.remove_prefix(kScheme.size());
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    // Only an empty host or localhost names this machine. The size test makes the prefix
    // comparison a full one, so a longer host name starting the same way is refused.
    if (!host.empty() && !(host.size() == 9 && startsWithIgnoringAsciiCase(host, "localhost")))
        return std::nullopt;
    uri.remove_prefix(slash);
    std::string path;
    path.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '\0')
            return std::nullopt;
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // Both digits must lie inside the text, so a '%' cut off at the end is refused; "%C3"
        // gives 12 * 16 + 3 = 195.
        const int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(uri[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        const char c = static_cast<char>(high * 16 + low);
        // An escaped '/' would join names that were one; a NUL would cut it.
        if (c == '\0' || c == '/')
            return std::nullopt;
        path += c;
        i += 2;
    }
    return normaliseHostPath(path);
}

std::string fileUriOf(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        // Unsigned, so that bytes above 0x7F shift to a table index from 0 to 15 and not a
        // negative one.
        const auto c = static_cast<unsigned char>(ch);
        if (keptInUri(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

std::vector<Bookmark> parseBookmarks(std::string_view text) {
    std::vector<Bookmark> out;
    forEachLine(text, [&](std::string_view line, std::size_t, std::size_t) {
        std::string_view content = line;
        // The '\r' is dropped for parsing only; b.line below keeps it, so that the line can still
        // be found in the text.
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        if (isBlank(content) || !isUtf8(content))
            return true;
        const std::size_t space = content.find(' ');
        // Without a space, npos makes substr take the whole line as the URI.
        const auto path = pathOfFileUri(content.substr(0, space));
        if (!path)
            return true;
        Bookmark b;
        b.path = *path;
        if (space != std::string_view::npos)
            b.label = trim(content.substr(space + 1));
        b.line = std::string(line);
        out.push_back(std::move(b));
        return true;
    });
    return out;
}

std::string bookmarkLabel(const Bookmark& bookmark) {
    if (!bookmark.label.empty())
        return bookmark.label;
    std::string name = lastName(bookmark.path);
    // A path with no last name, such as the root, is shown in full.
    return name.empty() ? bookmark.path : name;
}

std::optional<std::string> withBookmarkAdded(std::string_view text, const std::string& path) {
    // Parsed paths are normalised too, so two spellings of one folder compare equal. No value
    // means it is already listed and the file needs no change.
    const std::string wanted = normaliseHostPath(path);
    for (const Bookmark& b : parseBookmarks(text)) {
        if (b.path == wanted)
            return std::nullopt;
    }
    std::string out(text);
    // Otherwise the new URI would run on from an unfinished last line.
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += fileUriOf(wanted);
    out += '\n';
    return out;
}

std::optional<std::string> withBookmarkRemoved(std::string_view text, std::string_view line) {
    std::optional<std::string> out;
    forEachLine(text, [&](std::string_view each, std::size_t start, std::size_t end) {
        // The match is exact, including any '\r', and only the first such line goes. No value is
        // returned when none matches.
        if (each != line)
            return true;
        // The line's own '\n' goes with it, if it has one: taking "b" from "a\nb\nc" has start 2,
        // end 3 and after 4, leaving "a\nc".
        const std::size_t after = end < text.size() ? end + 1 : end;
        out = std::string(text.substr(0, start)) + std::string(text.substr(after));
        return false;
    });
    return out;
}

}  // namespace trovix
