// Reading INI files with the Windows profile rules.
#pragma once

#include <string>
#include <string_view>

namespace trovix {

// The value of `key` in `[section]` of INI text: section and key ignore
// case, keys and values are trimmed, quotes are stripped only as a matching
// pair around the whole value, ';' starts a comment only at the start of a
// line, the first occurrence wins, and a missing section or key gives "".
std::string profileValue(std::string_view text, std::string_view section, std::string_view key);

// The same for a file on disk (host path); a missing or unreadable file gives "".
std::string readProfileFile(const std::string& hostPath, std::string_view section,
                            std::string_view key);

}  // namespace trovix
