// The wildcard matcher against a slow reference matcher written from the
// rules alone, on a million random pattern and name pairs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/core/text/wildcard.h"
#include "tests/reliability/wildcard_reference.h"

namespace trovix::testing {
namespace {

using wildcard_reference::reference;

TEST(WildcardReference, ReferenceKnowsTheRules) {
    EXPECT_TRUE(reference("*.*", "README"));
    EXPECT_TRUE(reference("*.", "README"));
    EXPECT_FALSE(reference("*.", "a.b"));
    EXPECT_TRUE(reference("X.*", "x"));
    EXPECT_FALSE(reference("??", "\xc3\xa9"));
    EXPECT_TRUE(reference("?", "\xc3\xa9"));
    EXPECT_FALSE(reference("*\xa9", "\xc3\xa9"));
    // Ill-formed sequences are their bytes, one character each.
    EXPECT_TRUE(reference("???", "\xe0\x80\x80"));
    EXPECT_TRUE(reference("???", "\xed\xa0\x80"));
    EXPECT_TRUE(reference("????", "\xf4\x90\x80\x80"));
    EXPECT_TRUE(reference("?", "\xf4\x8f\xbf\xbf"));
    EXPECT_TRUE(reference("?", "\xe0\xa0\x80"));
    EXPECT_FALSE(reference("?", "\xe0\x80\x80"));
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
    // the dot, letters beyond ASCII in both cases (É é, Д д, the Kelvin sign
    // that folds to k), a stray byte and a lone lead byte, and sequences at
    // the edges of UTF-8: the first three-byte character, an overlong form,
    // a surrogate and one past U+10FFFF.
    const std::vector<std::string> nameAlphabet = {"a",
                                                   "A",
                                                   "b",
                                                   "B",
                                                   "k",
                                                   ".",
                                                   "\xc3\xa9",
                                                   "\xc3\x89",
                                                   "\xd0\x94",
                                                   "\xd0\xb4",
                                                   "\xe2\x84\xaa",
                                                   "\xff",
                                                   "\xc3",
                                                   "1",
                                                   "\xe0\xa0\x80",
                                                   "\xe0\x80\x80",
                                                   "\xed\xa0\x80",
                                                   "\xf4\x90\x80\x80"};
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
