// A slow reference matcher for Windows wildcards, written from the rules
// alone, for tests and the fuzzer to hold the real matcher against.
#pragma once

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

inline bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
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
            result = sameIgnoringAsciiCase(p_[i], n_[j]) && match(i + 1, j + 1);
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
