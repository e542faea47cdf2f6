// Reading INI files with the Windows profile rules.
#include "host/core/system/profile.h"

#include "host/core/base/syscalls.h"
#include "host/core/text/text.h"

namespace trovix {

namespace {

bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlankChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlankChar(s.back()))
        s.remove_suffix(1);
    return s;
}

// Quotes count only as a pair around the whole value: "x" and 'x', not "x'.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

std::string profileValue(std::string_view text, std::string_view section, std::string_view key) {
    const std::string_view wantedSection = trimmed(section);
    const std::string_view wantedKey = trimmed(key);
    // An empty key names no entry; asking for it is how a name without an
    // extension looks up its association, and the answer is blank.
    if (wantedKey.empty())
        return {};
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                // Only the first section of a name counts: when it ends, a
                // later one of the same name is not searched.
                if (inSection)
                    return {};
                inSection = equalsIgnoringCase(trimmed(line.substr(1, close - 1)), wantedSection);
                continue;
            }
        }
        if (!inSection)
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (equalsIgnoringCase(trimmed(line.substr(0, eq)), wantedKey)) {
            return std::string(unquoted(trimmed(line.substr(eq + 1))));
        }
    }
    return {};
}

std::string readProfileFile(const std::string& hostPath, std::string_view section,
                            std::string_view key) {
    return profileValue(readRegularFile(hostPath).text, section, key);
}

}  // namespace trovix
