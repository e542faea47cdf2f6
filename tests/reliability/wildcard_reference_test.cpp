// The wildcard matcher against a slow reference matcher written from the
// rules alone, on a million random pattern and name pairs.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/core/wildcard.h"

namespace trovix::testing {
namespace {

// A name or pattern as characters: a well-formed UTF-8 sequence is one
// character, any other byte one on its own.
std::vector<std::string> characters(const std::string& s) {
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

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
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
        : p_(p), n_(n) {}
    bool match(std::size_t i, std::size_t j) {
        auto key = std::make_pair(i, j);
        if (auto it = memo_.find(key); it != memo_.end())
            return it->second;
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
        memo_[key] = result;
        return result;
    }

private:
    const std::vector<std::string>& p_;
    const std::vector<std::string>& n_;
    std::map<std::pair<std::size_t, std::size_t>, bool> memo_;
};

// The Windows rules on top: a pattern ending in ".*" also matches what the
// pattern without it matches (no extension at all); a pattern ending in
// "." matches, among names holding no dot, what the pattern without the dot
// matches. Written as the set of plain patterns a pattern stands for.
void expansions(const std::string& pattern, bool noDot,
                std::vector<std::pair<std::string, bool>>& out) {
    out.emplace_back(pattern, noDot);
    if (pattern.size() >= 2 && pattern.ends_with(".*")) {
        expansions(pattern.substr(0, pattern.size() - 2), noDot, out);
    } else if (pattern.ends_with(".")) {
        out.pop_back();
        expansions(pattern.substr(0, pattern.size() - 1), true, out);
    }
}

bool reference(const std::string& pattern, const std::string& name) {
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

TEST(WildcardReference, ReferenceKnowsTheRules) {
    EXPECT_TRUE(reference("*.*", "README"));
    EXPECT_TRUE(reference("*.", "README"));
    EXPECT_FALSE(reference("*.", "a.b"));
    EXPECT_TRUE(reference("X.*", "x"));
    EXPECT_FALSE(reference("??", "\xc3\xa9"));
    EXPECT_TRUE(reference("?", "\xc3\xa9"));
    EXPECT_FALSE(reference("*\xa9", "\xc3\xa9"));
}

std::string randomText(std::mt19937& rng, const std::vector<std::string>& alphabet,
                       std::size_t maxChars) {
    std::uniform_int_distribution<std::size_t> length(0, maxChars);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string out;
    for (std::size_t i = length(rng); i > 0; --i)
        out += alphabet[pick(rng)];
    return out;
}

TEST(WildcardReference, AgreesOnAMillionRandomPairs) {
    // Small alphabets, so that matches are common: letters in both cases,
    // the dot, a two-byte character, a stray byte and a lone lead byte.
    const std::vector<std::string> nameAlphabet = {"a", "A", "b", "B", ".", "\xc3\xa9",
                                                   "\xff", "\xc3", "1"};
    std::vector<std::string> patternAlphabet = nameAlphabet;
    for (const char* wild : {"*", "*", "?", "?", "."})
        patternAlphabet.push_back(wild);
    std::mt19937 rng(20240611);
    long disagreements = 0, matched = 0;
    constexpr long kPairs = 1000000;
    for (long i = 0; i < kPairs; ++i) {
        const std::string pattern = randomText(rng, patternAlphabet, 6);
        const std::string name = randomText(rng, nameAlphabet, 7);
        const bool want = reference(pattern, name);
        matched += want;
        if (matchWildcard(pattern, name) != want && ++disagreements <= 10) {
            ADD_FAILURE() << "pattern \"" << pattern << "\" name \"" << name << "\": reference "
                          << want;
        }
    }
    EXPECT_EQ(disagreements, 0);
    // The pairs exercise both answers, not just one.
    EXPECT_GT(matched, kPairs / 50);
    EXPECT_LT(matched, kPairs - kPairs / 50);
    std::printf("matcher and reference on %ld pairs: %ld matches, %ld disagreements\n", kPairs,
                matched, disagreements);
}

}  // namespace
}  // namespace trovix::testing
