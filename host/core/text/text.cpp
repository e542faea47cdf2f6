// The host's text and array operations: 1-based positions, bytes as given.
#include "host/core/text/text.h"

#include <algorithm>

#include "host/core/text/unicode.h"

namespace trovix {

namespace {

// A static object, so the const operator[] and last() can hand out a reference that outlives the
// call.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

// Literal comparisons, so no byte of a multi-byte UTF-8 character counts as blank, whatever the C
// locale.
bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void StringArray::grow(std::size_t n) {
    items_.resize(items_.size() + n);
}

void StringArray::addLast(std::string text) {
    items_.push_back(std::move(text));
}

bool StringArray::contains(std::string_view text) const {
    return std::find(items_.begin(), items_.end(), text) != items_.end();
}

void StringArray::empty() {
    items_.clear();
}

// The reference points into the vector, so it must not be kept across grow, addLast or empty.
// Stray indexes share outside_.
std::string& StringArray::operator[](std::size_t i) {
    if (i >= 1 && i <= items_.size())
        return items_[i - 1];
    // A write outside the array lands here and is lost, rather than
    // corrupting memory; the next stray access starts from the empty text.
    outside_.clear();
    return outside_;
}

const std::string& StringArray::operator[](std::size_t i) const {
    if (i >= 1 && i <= items_.size())
        return items_[i - 1];
    return emptyText();
}

const std::string& StringArray::last() const {
    return items_.empty() ? emptyText() : items_.back();
}

std::string subStr(std::string_view text, long start, long length) {
    const long n = static_cast<long>(text.size());
    // Also covers empty text, where n is 0, and keeps negative values out of the unsigned casts
    // below.
    if (start < 1 || start > n || length <= 0)
        return {};
    // n - start + 1 is what remains from start on: "ABCDE" from 4 with length 10 takes min(10, 2)
    // bytes, "DE". Adding start and length instead could overflow.
    return std::string(text.substr(static_cast<std::size_t>(start - 1),
                                   static_cast<std::size_t>(std::min(length, n - start + 1))));
}

long search(std::string_view text, std::string_view needle) {
    // find would report an empty needle at offset 0, hence position 1.
    if (needle.empty())
        return 0;
    auto pos = text.find(needle);
    return pos == std::string_view::npos ? 0 : static_cast<long>(pos) + 1;
}

void breakApart(std::string_view text, StringArray& into, std::string_view separator) {
    // Cleared before text is read, so text must not view an element of this array.
    into.empty();
    if (text.empty())
        return;
    // An empty separator would match at start forever without advancing it.
    if (separator.empty()) {
        into.addLast(std::string(text));
        return;
    }
    std::size_t start = 0;
    for (;;) {
        auto pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            // With "a,,b," and "," the pieces are "a", "", "b"; start is then 5, the size, so
            // nothing more is added.
            if (start < text.size())
                into.addLast(std::string(text.substr(start)));
            return;
        }
        into.addLast(std::string(text.substr(start, pos - start)));
        start = pos + separator.size();
    }
}

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isBlankChar);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // ASCII folding keeps the length, so equal sizes can be compared byte by byte.
    if (a.size() == b.size() && isAscii(a) && isAscii(b)) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (foldAscii(a[i]) != foldAscii(b[i]))
                return false;
        }
        return true;
    }
    // Folded, a character may take more or fewer bytes than before (the
    // Kelvin sign is a "k"), so the sizes tell nothing.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t la = charLength(a, i), lb = charLength(b, j);
        if (!sameCharIgnoringCase(a, i, la, b, j, lb))
            return false;
        i += la;
        j += lb;
    }
    // Both must be used up: "ab" against "abc" leaves the loop with j at 2 of 3.
    return i == a.size() && j == b.size();
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(foldAscii(c));
    return out;
}

std::string trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isBlankChar(text[b]))
        ++b;
    // The e > b bound stops an all-blank text at the empty range.
    while (e > b && isBlankChar(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace trovix
