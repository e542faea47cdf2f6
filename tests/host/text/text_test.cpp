// The text and array operations the form's methods rely on: 1-based
// positions, the split rules and the array's bounds.
#include "host/core/text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trovix {
namespace {

TEST(SubStr, CountsFromOneAndClampsTheLength) {
    struct Case {
        const char* text;
        long start, length;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"C:\\DATA\\", 1, 2, "C:"},
        {"C:\\DATA\\", 8, 1, "\\"},        // the last character
        {"C:\\DATA\\", 4, 100, "DATA\\"},  // past the end gives the rest
        {"abc", 1, 3, "abc"},
        {"abc", 3, 1, "c"},
        {"abc", 4, 1, ""},   // start past the end
        {"abc", 0, 2, ""},   // start before 1
        {"abc", -1, 2, ""},  // start before 1
        {"abc", 2, 0, ""},   // zero length
        {"abc", 2, -5, ""},  // negative length
        {"", 1, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(subStr(c.text, c.start, c.length), c.want)
            << "subStr(\"" << c.text << "\", " << c.start << ", " << c.length << ")";
    }
}

TEST(Search, GivesOneBasedPositionOrZero) {
    EXPECT_EQ(search("C:\\DATA\\", "DATA"), 4);
    EXPECT_EQ(search("abcabc", "c"), 3);  // the first occurrence
    EXPECT_EQ(search("abc", "a"), 1);
    EXPECT_EQ(search("abc", "x"), 0);
    EXPECT_EQ(search("abc", "abcd"), 0);
    EXPECT_EQ(search("abc", "A"), 0);  // bytes, not case-folded
    EXPECT_EQ(search("abc", ""), 0);
    EXPECT_EQ(size("C:\\DATA\\"), 8);
}

TEST(BreakApart, DropsOnlyTheEmptyPieceAfterAFinalSeparator) {
    struct Case {
        const char* text;
        const char* sep;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"C:\\DATA\\", "\\", {"C:", "DATA"}},
        {"C:\\DATA\\SUB\\", "\\", {"C:", "DATA", "SUB"}},
        {"C:\\", "\\", {"C:"}},
        {"C:", "\\", {"C:"}},
        {"C:\\DATA", "\\", {"C:", "DATA"}},  // no final separator: the last piece stays
        {"", "\\", {}},
        {"\\a", "\\", {"", "a"}},  // a leading empty piece is kept
        {"a\\\\b", "\\", {"a", "", "b"}},
        {"a\\\\", "\\", {"a", ""}},  // only the very last empty piece goes
        {"\\", "\\", {""}},
        {"/usr/bin:/bin:", ":", {"/usr/bin", "/bin"}},
        {"a--b--", "--", {"a", "b"}},  // a separator of several characters
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        StringArray pieces;
        breakApart(c.text, pieces, c.sep);
        EXPECT_EQ(pieces.items(), c.want)
            << "breakApart(\"" << c.text << "\", \"" << c.sep << "\")";
    }
}

TEST(BreakApart, ReplacesWhatTheArrayHeld) {
    StringArray pieces;
    pieces.addLast("old");
    pieces.addLast("older");
    pieces.addLast("oldest");
    breakApart("C:\\DATA\\", pieces, "\\");
    EXPECT_EQ(pieces.items(), (std::vector<std::string>{"C:", "DATA"}));
    breakApart("", pieces, "\\");
    EXPECT_EQ(pieces.size(), 0u);
}

TEST(StringArray, CountsFromOneAndStaysSafeOutsideItsBounds) {
    StringArray a;
    EXPECT_EQ(a.last(), "");
    a.grow(2);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1], "");
    EXPECT_EQ(a[2], "");
    a[1] = "";
    a[2] = "DATA";
    a.addLast("SUB");
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], "DATA");
    EXPECT_EQ(a[3], "SUB");
    EXPECT_EQ(a.last(), "SUB");
    EXPECT_TRUE(a.contains(""));
    EXPECT_TRUE(a.contains("DATA"));
    EXPECT_FALSE(a.contains("data"));  // exact bytes
    EXPECT_FALSE(a.contains("DAT"));

    const StringArray& view = a;
    EXPECT_EQ(view[0], "");
    EXPECT_EQ(view[4], "");
    a[0] = "lost";
    a[9] = "lost too";
    EXPECT_EQ(a.size(), 3u);
    EXPECT_FALSE(a.contains("lost"));
    EXPECT_EQ(a[9], "");  // a stray write is not read back

    a.grow(1);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a[4], "");
    a.empty();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_FALSE(a.contains(""));
}

TEST(TextHelpers, BlankCaseAndTrim) {
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank(" \t \r\n"));
    EXPECT_FALSE(isBlank(" x "));

    EXPECT_TRUE(equalsIgnoringCase("DIRS.DB", "dirs.db"));
    EXPECT_FALSE(equalsIgnoringCase("DIRS.DB", "dirs.d"));
    EXPECT_FALSE(equalsIgnoringCase("a[", "A{"));  // only letters fold
    // Letters beyond ASCII fold too; a byte that is no character does not.
    EXPECT_TRUE(equalsIgnoringCase("\xc3\xa9", "\xc3\x89"));
    EXPECT_FALSE(equalsIgnoringCase("\xe9", "\xc9"));

    EXPECT_EQ(toUpperAscii("readme.txt \xc3\xa9"), "README.TXT \xc3\xa9");
    EXPECT_EQ(toLowerAscii("WIN.INI"), "win.ini");
    EXPECT_EQ(trim("  key = value \t"), "key = value");
    EXPECT_EQ(trim(" \t "), "");
    EXPECT_EQ(trim("x"), "x");
}

}  // namespace
}  // namespace trovix
