// A slow reference matcher for Windows wildcards, written from the rules
// alone, for tests and the fuzzer to hold the real matcher against.
#pragma once

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <string>
#include <utility>
#include <vector>

namespace trovix::testing::wildcard_reference {

// A name or pattern as characters: a well-formed UTF-8 sequence is one
// character, any other byte one on its own.
inline std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        std::size_t len = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
        if (i + len > s.size())
            len = 1;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                len = 1;
        }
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

// A sequence of the right shape that names no code point (a surrogate,
// beyond U+10FFFF) folds to nothing: it equals only itself.
inline bool sameIgnoringCase(const std::string& a, const std::string& b) {
    const long x = folded(a), y = folded(b);
    if (x < 0 || y < 0)
        return a == b;
    return x == y;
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
