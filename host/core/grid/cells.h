// Cells cut to a bound: whole characters of UTF-8 only, so that what is
// shown of a cut cell is valid text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trovix {

// The length of the longest beginning of `text` of at most `limit` bytes
// that ends between two characters.
inline std::size_t wholeCharacters(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text.size();
    std::size_t end = limit;
    // Back over continuation bytes to the start of the character cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 && limit - end < 3)
        --end;
    return end;
}

// Cuts `text` to at most `limit` bytes of whole characters; true when it
// was longer.
inline bool cutText(std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return false;
    text.resize(wholeCharacters(text, limit));
    return true;
}

}  // namespace trovix
