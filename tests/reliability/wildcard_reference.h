// A slow reference matcher for Windows wildcards, written from the rules
// alone, for tests and the fuzzer to hold the real matcher against.
#pragma once

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace trovix::testing::wildcard_reference {

// The well-formed byte sequences of UTF-8, row by row as the Unicode
// Standard tabulates them (Table 3-7): the range of each byte in turn.
struct ByteRange {
    unsigned char lo, hi;
};
struct WellFormedRow {
    std::vector<ByteRange> bytes;
};
inline const std::vector<WellFormedRow>& wellFormedTable() {
    static const std::vector<WellFormedRow> table = {
        {{{0x00, 0x7F}}},                                            // U+0000..U+007F
        {{{0xC2, 0xDF}, {0x80, 0xBF}}},                              // U+0080..U+07FF
        {{{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},                // U+0800..U+0FFF
        {{{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},                // U+1000..U+CFFF
        {{{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},                // U+D000..U+D7FF
        {{{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},                // U+E000..U+FFFF
        {{{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},  // U+10000..U+3FFFF
        {{{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},  // U+40000..U+FFFFF
        {{{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},  // U+100000..U+10FFFF
    };
    return table;
}

// The length of the well-formed sequence at s[i], or 0 when none starts there.
inline std::size_t wellFormedAt(const std::string& s, std::size_t i) {
    for (const WellFormedRow& row : wellFormedTable()) {
        if (i + row.bytes.size() > s.size())
            continue;
        bool fits = true;
        for (std::size_t k = 0; k < row.bytes.size() && fits; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            fits = b >= row.bytes[k].lo && b <= row.bytes[k].hi;
        }
        if (fits)
            return row.bytes.size();
    }
    return 0;
}

// A name or pattern as characters: a well-formed UTF-8 sequence is one
// character, any other byte one on its own.
inline std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = std::max<std::size_t>(1, wellFormedAt(s, i));
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

// A character (one of `characters`) as a number to compare: a well-formed
// sequence's code point after Unicode's simple case folding; a byte that
// stands alone, a number no code point has.
inline long folded(const std::string& c) {
    const auto lead = static_cast<unsigned char>(c[0]);
    if (c.size() == 1)
        return lead < 0x80 ? u_foldCase(lead, U_FOLD_CASE_DEFAULT) : 0x200000 + lead;
    UChar32 cp = 0;
    int32_t at = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(c.data()), at, static_cast<int32_t>(c.size()), cp);
    return u_foldCase(cp, U_FOLD_CASE_DEFAULT);
}

// Every character is a well-formed sequence or a lone byte, so each folds
// to a number of its own.
inline bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return folded(a) == folded(b);
}

// `*` any run of characters, `?` exactly one, anything else one equal
// character: the plain meaning, by exhaustive search with a memo.
class PlainReference {
public:
    PlainReference(const std::vector<std::string>& p, const std::vector<std::string>& n)
        : p_(p), n_(n), memo_((p.size() + 1) * (n.size() + 1), -1) {}
    bool match(std::size_t i, std::size_t j) {
        signed char& known = memo_[i * (n_.size() + 1) + j];
        if (known >= 0)
            return known != 0;
        bool result;
        if (i == p_.size()) {
            result = j == n_.size();
        } else if (p_[i] == "*") {
            result = false;
            for (std::size_t k = j; k <= n_.size() && !result; ++k)
                result = match(i + 1, k);
        } else if (j == n_.size()) {
            result = false;
        } else if (p_[i] == "?") {
            result = match(i + 1, j + 1);
        } else {
            result = sameIgnoringCase(p_[i], n_[j]) && match(i + 1, j + 1);
        }
        known = result ? 1 : 0;
        return result;
    }

private:
    const std::vector<std::string>& p_;
    const std::vector<std::string>& n_;
    std::vector<signed char> memo_;
};

// The Windows rules on top: a pattern ending in ".*" also matches what the
// pattern without it matches (no extension at all); a pattern ending in
// "." matches, among names holding no dot, what the pattern without the dot
// matches. Written as the set of plain patterns a pattern stands for.
inline void expansions(const std::string& pattern, bool noDot,
                       std::vector<std::pair<std::string, bool>>& out) {
    out.emplace_back(pattern, noDot);
    if (pattern.size() >= 2 && pattern.ends_with(".*")) {
        expansions(pattern.substr(0, pattern.size() - 2), noDot, out);
    } else if (pattern.ends_with(".")) {
        out.pop_back();
        expansions(pattern.substr(0, pattern.size() - 1), true, out);
    }
}

inline bool reference(const std::string& pattern, const std::string& name) {
    std::vector<std::pair<std::string, bool>> plain;
    expansions(pattern, false, plain);
    const auto n = characters(name);
    for (const auto& [p, noDot] : plain) {
        if (noDot && name.find('.') != std::string::npos)
            continue;
        const auto pc = characters(p);
        if (PlainReference(pc, n).match(0, 0))
            return true;
    }
    return false;
}

}  // namespace trovix::testing::wildcard_reference
