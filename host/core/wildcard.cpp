// Windows wildcard matching of file names and the natural sort order.
#include "host/core/wildcard.h"

#include <algorithm>

#include "host/core/text.h"

namespace trovix {

namespace {

// Bytes of the UTF-8 character starting at name[i]; a byte that does not
// start a well-formed sequence counts as one character on its own. Only the
// lead byte and the second byte's range tell a well-formed sequence from an
// overlong form, a surrogate or a number past U+10FFFF.
std::size_t charLength(std::string_view name, std::size_t i) {
    const auto lead = static_cast<unsigned char>(name[i]);
    if (lead < 0xC2 || lead > 0xF4)
        return 1;
    const std::size_t len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + len > name.size())
        return 1;
    const unsigned char lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    const auto second = static_cast<unsigned char>(name[i + 1]);
    if (second < lo || second > hi)
        return 1;
    for (std::size_t k = 2; k < len; ++k) {
        if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80)
            return 1;
    }
    return len;
}

// Equal characters at pat[p] and name[n], ASCII case ignored; the length
// of the character, or 0 when they differ.
std::size_t sameChar(std::string_view pat, std::size_t p, std::string_view name, std::size_t n) {
    const std::size_t len = charLength(name, n);
    if (charLength(pat, p) != len)
        return 0;
    for (std::size_t k = 0; k < len; ++k) {
        if (foldAscii(pat[p + k]) != foldAscii(name[n + k]))
            return 0;
    }
    return len;
}

// Plain `*` and `?` matching, character by character, so that neither a
// star nor a byte of the pattern ever splits a character of the name.
// Greedy: on a mismatch only the last star takes one more character, which
// is enough because an earlier star can never help a later one; so the cost
// is O(pattern * name) at worst.
bool matchPlain(std::string_view pat, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        std::size_t len = 0;
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && pat[p] == '?') {
            ++p;
            n += charLength(name, n);
        } else if (p < pat.size() && (len = sameChar(pat, p, name, n)) > 0) {
            p += len;
            n += len;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += charLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

// The pattern most searches use, "*.TXT": a star, then plain ASCII
// characters, not ending in a dot (that would be the empty-extension rule).
bool isStarThenAscii(std::string_view pattern) {
    if (pattern.size() < 2 || pattern[0] != '*' || pattern.back() == '.')
        return false;
    for (std::size_t i = 1; i < pattern.size(); ++i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        if (c == '*' || c == '?' || c >= 0x80)
            return false;
    }
    return true;
}

// What matchPlain makes of such a pattern, without its search: the name ends
// with those characters, case ignored. An ASCII byte never lies inside a
// character of several bytes, so the star always has a character boundary
// to stop at.
bool endsWithAscii(std::string_view name, std::string_view tail) {
    if (name.size() < tail.size())
        return false;
    const std::size_t start = name.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (foldAscii(name[start + i]) != foldAscii(tail[i]))
            return false;
    }
    return true;
}

}  // namespace

// Two Windows rules on top of the plain match: a final ".*" may also stand
// for no extension at all (`X.*` matches `X`, so `*.*` matches everything),
// and a final "." stands for an empty extension (`*.` matches names that hold
// no dot). Each rule removes two or one pattern characters before recursing,
// so the work stays a short chain of plain matches.
bool matchWildcard(std::string_view pattern, std::string_view name) {
    const std::size_t n = pattern.size();
    if (isStarThenAscii(pattern))
        return endsWithAscii(name, pattern.substr(1));
    if (n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*') {
        return matchPlain(pattern, name) || matchWildcard(pattern.substr(0, n - 2), name);
    }
    if (n >= 1 && pattern[n - 1] == '.') {
        return name.find('.') == std::string_view::npos &&
               matchWildcard(pattern.substr(0, n - 1), name);
    }
    return matchPlain(pattern, name);
}

bool isLiteralPattern(std::string_view pattern) {
    return pattern.find_first_of("*?") == std::string_view::npos;
}

// Compares runs of digits by value (leading zeros ignored, any length) and
// other bytes by their ASCII-folded value. Returns <0, 0 or >0.
static int naturalCompare(std::string_view a, std::string_view b) {
    // Names in one directory often share a long prefix: skip the equal bytes
    // at once, backing up to the start of a digit run they end inside, since
    // that run has to be compared as a number.
    std::size_t common = 0;
    const std::size_t shorter = std::min(a.size(), b.size());
    while (common < shorter && a[common] == b[common])
        ++common;
    while (common > 0 && isAsciiDigit(a[common - 1]))
        --common;
    std::size_t i = common, j = common;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isAsciiDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isAsciiDigit(b[ej]))
                ++ej;
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
            continue;
        }
        unsigned char ca = foldAscii(a[i]), cb = foldAscii(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i == a.size())
        return j == b.size() ? 0 : -1;
    return 1;
}

bool naturalLess(std::string_view a, std::string_view b) {
    int c = naturalCompare(a, b);
    if (c != 0)
        return c < 0;
    // string_view compares bytes as unsigned, like memcmp.
    return a < b;
}

}  // namespace trovix
