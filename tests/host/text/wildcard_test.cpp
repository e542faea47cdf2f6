// Windows wildcard rules for file names, and the natural order of a listing.
#include "host/core/text/wildcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace trovix {
namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool want;
};

TEST(MatchWildcard, FollowsWindowsRulesIgnoringCase) {
    const std::vector<MatchCase> cases = {
        // "*.*" and "*" match every name, with or without a dot.
        {"*.*", "readme.txt", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".profile", true},
        {"*.*", ".", true},
        {"*", "README", true},
        {"*", "a.b.c", true},
        {"**", "x", true},
        // "*." matches only names without a dot.
        {"*.", "README", true},
        {"*.", "readme.txt", false},
        {"*.", "a.b", false},
        {"*.", ".profile", false},
        {"*.", "trailing.", false},
        {"README.", "readme", true},
        {"README.", "README.TXT", false},
        // "?" is exactly one character.
        {"?", "a", true},
        {"?", "ab", false},
        {"??", "a", false},
        {"file?.txt", "file1.txt", true},
        {"file?.txt", "file10.txt", false},
        {"file?.txt", "file.txt", false},
        {"?", "\xc3\xa9", true},  // one UTF-8 character, two bytes
        {"??", "\xc3\xa9", false},
        {"?b",
         "\xe2\x82\xac"
         "b",
         true},               // three bytes
        {"?", "\xff", true},  // a stray byte counts as one character
        {"??", "\xff\xfe", true},
        // Only the well-formed sequences of UTF-8 are characters of several
        // bytes; each byte of any other, an overlong form, a surrogate or a
        // number past U+10FFFF, is a character of its own.
        {"?", "\xe0\xa0\x80", true},      // U+0800, the first of three bytes
        {"?", "\xed\x9f\xbf", true},      // U+D7FF, the last before the surrogates
        {"?", "\xf0\x90\x80\x80", true},  // U+10000, the first of four bytes
        {"?", "\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last
        {"?", "\xe0\x80\x80", false},     // an overlong form of U+0000
        {"???", "\xe0\x80\x80", true},
        {"???", "\xed\xa0\x80", true},  // the surrogate U+D800
        {"??", "\xed\xa0\x80", false},
        {"????", "\xf4\x90\x80\x80", true},  // U+110000
        {"?", "\xf4\x90\x80\x80", false},
        {"??", "\xc0\xaf", true},          // an overlong '/'
        {"*\x80", "\xe0\x80\x80", true},   // its bytes match one by one
        {"*\x80", "\xe0\xa0\x80", false},  // a star never splits a character
        {"\xe0*", "\xe0\x80\x80", true},
        {"\xe0*", "\xe0\xa0\x80", false},
        // Case is ignored for ASCII letters only.
        {"*.TXT", "readme.txt", true},
        {"*.txt", "README.TXT", true},
        {"*.TXT", "readme.txt.bak", false},
        {"*.TXT", "txt", false},
        {"*.txt", "a.txt.txt", true},
        {"README.TXT", "readme.txt", true},
        {"README.TXT", "readme.txt2", false},
        {"\xc3\x89*", "\xc3\xa9t\xc3\xa9", true},  // É is é, case ignored
        {"\xc9*", "\xe9t\xe9", false},             // but bytes that are no UTF-8 stay bytes
        // A final ".*" also stands for no extension.
        {"A?C.*", "ABC", true},
        {"A?C.*", "abc.txt", true},
        {"A?C.*", "abc.", true},
        {"A?C.*", "AC.TXT", false},
        {"A?C.*", "abcd", false},
        {"X.*", "X", true},
        {"X.*", "x.doc", true},
        {"X.*", "XY", false},
        {".*", ".profile", true},
        {".*", "profile", false},
        // Stars anywhere.
        {"*a*b", "xaxb", true},
        {"*a*b", "xaxbx", false},
        {"a*", "a", true},
        {"*b*", "abc", true},
        {"*.d?", "a.db", true},
        {"*.d?", "a.d", false},
        {"*ab", "aab", true},  // the star has to give back a character
        {"a*b*c", "abbbbc", true},
        {"a*b*c", "acb", false},
        // Nothing else is special.
        {"[a].txt", "[a].txt", true},
        {"[a].txt", "a.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchWildcard(c.pattern, c.name), c.want)
            << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
    }
}

TEST(MatchWildcard, ManyStarsOnALongNameStillAnswerCorrectly) {
    const std::string name(255, 'a');
    EXPECT_FALSE(matchWildcard("*a*a*a*a*a*a*a*b", name));
    EXPECT_TRUE(matchWildcard("*a*a*a*a*a*a*a*a", name));
    EXPECT_TRUE(matchWildcard("*a*a*a*a*a*a*a*b", name + "b"));
    EXPECT_FALSE(matchWildcard("*a*a*a*a*a*a*a*b.*", name + ".txt"));
}

TEST(MatchWildcard, RulesChainedAtTheEndApplyOneAfterAnother) {
    const std::vector<MatchCase> cases = {
        {"*.*.", "README", true},  // "*.*" among names without a dot
        {"*.*.", "a.b", false},
        {"a.*.*", "a", true},
        {"a.*.*", "A.b", true},
        {"a.*.*", "a.b.c", true},
        {"a.*.*", "ab", false},
        {"*.*.*.", "x", true},
        {"*.*.*.", "x.y", false},
        {"?.*.", "a", true},
        {"?.*.", "ab", false},
        {"b*.*.*", "b.c.d.e", true},
        {"b*.*.*", "cb", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchWildcard(c.pattern, c.name), c.want)
            << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
    }
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Patterns built to make a backtracking matcher rescan the name again and
// again; each must stay within pattern length × name length steps.
TEST(MatchWildcard, TakesAtMostPatternTimesNameStepsOnHostilePatterns) {
    struct Case {
        const char* label;
        std::string pattern, name;
        bool want;
    };
    const std::string longName(255, 'a');
    const std::vector<Case> cases = {
        {"empty extensions", repeated("*.", 2000), longName, true},
        {"empty extensions, dotted name", repeated("*.", 2000), longName + ".b", false},
        {"optional extensions", repeated(".*", 2000), longName, false},
        {"optional extensions, leading dot", repeated(".*", 2000), "." + longName, true},
        {"star dot star", repeated("*.*", 1300), longName, false},
        {"stars and letters, no match", repeated("*a", 2000) + "b", longName, false},
        {"stars and letters, match", repeated("*a", 100), longName, true},
        {"question marks", repeated("?*", 2000), longName, false},
        {"both rules", repeated("*a.*", 1000) + ".", longName, false},
        {"many characters", repeated("\xc3\xa9*", 1000) + "x.*", repeated("\xc3\xa9", 120),
         false},
    };
    for (const auto& c : cases) {
        std::size_t steps = 0;
        EXPECT_EQ(matchWildcard(c.pattern, c.name, &steps), c.want) << c.label;
        EXPECT_LE(steps, (c.pattern.size() + 1) * (c.name.size() + 1)) << c.label;
    }
}

TEST(IsLiteralPattern, OnlyStarAndQuestionMarkAreWild) {
    EXPECT_TRUE(isLiteralPattern("README.TXT"));
    EXPECT_TRUE(isLiteralPattern("[a].txt"));
    EXPECT_FALSE(isLiteralPattern("*.TXT"));
    EXPECT_FALSE(isLiteralPattern("file?.txt"));
}

TEST(NaturalLess, OrdersNumbersByValueIgnoringCaseThenByBytes) {
    // The root collation (the tests run in the C locale).
    const std::vector<std::string> sorted = {
        "a_",  // punctuation sorts before the digits
        "a1",  // a digit before a letter
        "alpha",
        "Beta",
        "\xc3\xa9t\xc3\xa9",  // an accented letter beside its base letter
        "file",
        "file1",
        "file1a",
        "file02.txt",  // equal to the next ignoring zeros: bytes decide
        "file2.txt",
        "File2.txt",  // the same ignoring case: lower case first
        "file10.txt",
        "file99.txt",
        "file100.txt",
        "v9",
        "v18446744073709551615",
        "v18446744073709551616",  // beyond 64 bits
        "x0",
        "x00",
        "zeta",
        "\xff",  // a byte that is no UTF-8 goes as U+FFFD, after every letter
    };
    std::vector<std::string> shuffled = sorted;
    std::mt19937 rng(42);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        std::sort(shuffled.begin(), shuffled.end(),
                  [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
        EXPECT_EQ(shuffled, sorted);
    }
}

TEST(NaturalLess, IsATotalOrder) {
    const std::vector<std::string> names = {
        "",   "0",  "00",  "1",   "01",   "a",   "A",   "a0",   "a00",
        "A0", "a1", "a01", "a1b", "a01b", "a1B", "a10", "a9",   "ab",
        "aB", "a_", "a.b", "a 1", "1a",   "10a", "9a",  "\xff", "~",
    };
    for (const auto& a : names) {
        EXPECT_FALSE(naturalLess(a, a)) << a;
        for (const auto& b : names) {
            if (a == b)
                continue;
            EXPECT_NE(naturalLess(a, b), naturalLess(b, a)) << "\"" << a << "\" vs \"" << b << "\"";
            for (const auto& c : names) {
                if (naturalLess(a, b) && naturalLess(b, c)) {
                    EXPECT_TRUE(naturalLess(a, c)) << a << " < " << b << " < " << c;
                }
            }
        }
    }
}

}  // namespace
}  // namespace trovix
