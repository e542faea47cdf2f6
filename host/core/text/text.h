// The host's text and array operations, as the form's methods use them:
// positions and elements count from 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

// Resizable text array. Elements count from 1; reading outside 1..size()
// gives the empty text and a write there is lost, instead of undefined
// behaviour. `contains` compares bytes exactly.
class StringArray {
public:
    void grow(std::size_t n);  // adds n empty elements
    void addLast(std::string text);
    bool contains(std::string_view text) const;
    void empty();  // removes every element
    std::size_t size() const { return items_.size(); }
    std::string& operator[](std::size_t i);  // 1-based; i must be in 1..size()
    const std::string& operator[](std::size_t i) const;
    const std::string& last() const;  // the empty text when there is none
    const std::vector<std::string>& items() const { return items_; }

private:
    std::vector<std::string> items_;
    std::string outside_;  // target of an access outside 1..size()
};

// 1-based substring; a length past the end gives the rest; a start before 1,
// past the end, or a length of zero or less gives the empty text.
std::string subStr(std::string_view text, long start, long length);
inline long size(std::string_view text) {
    return static_cast<long>(text.size());
}
// 1-based position of the first occurrence of needle, 0 when absent (and
// for an empty needle).
long search(std::string_view text, std::string_view needle);
// Replaces the array's content with the pieces of text between separators,
// with no empty piece after a final separator: "C:\DATA\" gives "C:", "DATA".
// Only that final empty piece is dropped: "\a" gives "", "a"; "" gives none.
// The separator is matched as a whole string; an empty one gives the text.
void breakApart(std::string_view text, StringArray& into, std::string_view separator);
// True when the text is empty or holds only blanks (space, tab, line ends).
bool isBlank(std::string_view text);
// ASCII letters to lower case, every other byte itself: the fast part of the
// host's case rule (equalsIgnoringCase).
inline unsigned char foldAscii(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}
inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
// The host's rule for names and extensions: equal after simple Unicode case
// folding, character by character ("Élan" and "éLAN", ".ДОК" and ".док").
// A byte that is not part of well-formed UTF-8 equals only itself.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string toUpperAscii(std::string_view text);
std::string toLowerAscii(std::string_view text);
std::string trim(std::string_view text);

}  // namespace trovix
