// The pattern field: what a typed pattern lists, and the patterns it refuses.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;

// C:\DATA\ with a subdirectory SUB that has files of its own, so that a
// pattern reaching into it would list something else.
class PatternField : public ::testing::Test {
protected:
    PatternField() : h("WORK") {
        h.dir.mkdir("c/DATA/SUB");
        h.dir.write("c/DATA/SUB/inner.txt", "i");
        h.dir.write("c/DATA/SUB/deep.md", "d");
        h.dir.write("c/DATA/notes.txt", "n");
        h.dir.write("c/DATA/README.TXT", "r");
        h.dir.write("c/DATA/guide.md", "g");
        h.dir.write("c/DATA/file10.txt", "10");
        h.dir.write("c/DATA/file2.txt", "2");
        h.dir.write("c/DATA/file2.md", "2");
        h.dir.write("c/DATA/plan.doc", "p");
        h.dir.write("c/DATA/READ", "no extension");
        h.dir.write("c/WORK/w.txt", "w");
        h.setDirsRows({"C:\\DATA\\"});
        h.start();
    }
    void moveToData() { h.doubleClickItem("pathsList", "C:\\DATA\\"); }
    // An empty result means either that no status line was ever shown or that the last one was
    // blanked; the tests treat both as nothing shown.
    std::string lastStatus() {
        return h.frontEnd.statusLines.empty() ? "" : h.frontEnd.statusLines.back();
    }

    FormHarness h;
};

// The pattern and the text looked for are separate because an overlong pattern is reported by its
// byte count, not by its own text.
struct Refused {
    const char* name;
    std::string pattern;
    std::string named;  // what the status line must name
};
// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct's raw bytes.
void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is already a Test, so only the parameter interface is added; TestWithParam would
// bring in Test a second time.
class RefusedPattern : public PatternField, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedPattern, IsNamedOnTheStatusLineAndChangesNothing) {
    const Refused& c = GetParam();
    moveToData();
    // A pattern other than the default *.* is taken first, so that a refusal which fell back to
    // the default would show in the field and in the rows.
    h.typePattern("*.TXT");
    // The selected file is the third of four, so a list that was rebuilt and lost its selection,
    // or went to its first row, would not pass the last check.
    h.clickItem("Dateilist", "notes.txt");
    const Rows files = h.filesRows();
    ASSERT_EQ(files, (Rows{"file2.txt", "file10.txt", "notes.txt", "README.TXT"}));
    const long selected = h.object("Dateilist").list().selection();

    // Everything compared below was captured before this line; the refusal may add a status
    // message but must leave field, rows and selection as they were.
    h.typePattern(c.pattern);
    EXPECT_NE(lastStatus().find(c.named), std::string::npos) << lastStatus();
    EXPECT_NE(lastStatus().find("refused"), std::string::npos) << lastStatus();
    EXPECT_EQ(h.value("Dateityp"), "*.TXT");
    EXPECT_EQ(h.filesRows(), files);
    EXPECT_EQ(h.items("Dateilist"), files);
    EXPECT_EQ(h.object("Dateilist").list().selection(), selected);
}

INSTANTIATE_TEST_SUITE_P(
    PatternField, RefusedPattern,
    ::testing::Values(Refused{"Subdirectory", "SUB\\*.*", "SUB\\*.*"},
                      Refused{"Parent", "..\\*.*", "..\\*.*"},
                      Refused{"FromTheRoot", "\\*.*", "\\*.*"},
                      Refused{"WholeDosPath", "C:\\WORK\\*.TXT", "C:\\WORK\\*.TXT"},
                      Refused{"Slash", "SUB/*.md", "SUB/*.md"},
                      Refused{"HostPath", "/etc/*", "/etc/*"},
                      Refused{"OneOfSeveral", "*.md;SUB\\*.txt", "*.md;SUB\\*.txt"},
                      Refused{"LongerThanAPath", "*" + std::string(PATH_MAX - 1, 'x'),
                              std::to_string(PATH_MAX) + " bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The files are listed in the order the form must show them; an empty list means that nothing may
// be shown.
struct Several {
    const char* name;
    const char* pattern;
    Rows files;
};
void PrintTo(const Several& c, std::ostream* os) {
    *os << c.name;
}

class SeveralPatterns : public PatternField, public ::testing::WithParamInterface<Several> {};

TEST_P(SeveralPatterns, ListEachMatchOnceInNaturalOrder) {
    const Several& c = GetParam();
    moveToData();
    h.typePattern("READ");  // a list unlike every case's
    // Earlier messages are dropped so that the check for "no pattern" sees only what this case's
    // pattern brought.
    h.frontEnd.statusLines.clear();
    h.typePattern(c.pattern);
    // The field keeps the text as typed, with its blanks, tab and empty pieces; only the matching
    // ignores them.
    EXPECT_EQ(h.value("Dateityp"), c.pattern);
    EXPECT_EQ(h.filesRows(), c.files);
    EXPECT_EQ(h.items("Dateilist"), c.files);
    // Only a field without any pattern says why the list is empty.
    const bool said = !h.frontEnd.statusLines.empty() &&
                      h.frontEnd.statusLines.back().find("no pattern") != std::string::npos;
    // A star stands for "holds a pattern" here. *.xls;*.ppt lists nothing but has a star, so no
    // message is expected; a lone semicolon has neither files nor star, so one is. A new case that
    // lists nothing must therefore have a star if it holds a real pattern.
    EXPECT_EQ(said, c.files.empty() && std::string(c.pattern).find('*') == std::string::npos)
        << (h.frontEnd.statusLines.empty() ? "" : h.frontEnd.statusLines.back());
}

const Rows kTxtAndMd = {"file2.md", "file2.txt", "file10.txt",
                        "guide.md", "notes.txt", "README.TXT"};
// READ belongs here although it has no dot, since *.* takes names without an extension too. The
// directory SUB does not.
const Rows kAll = {"file2.md",  "file2.txt", "file10.txt", "guide.md",
                   "notes.txt", "plan.doc",  "READ",       "README.TXT"};

// In file*;*.txt;*2.* the name file2.txt fits all three pieces and file2.md fits two, yet each is
// listed once. Of the pieces in ;*.doc;;  ; only *.doc counts, the others being empty or blank.
INSTANTIATE_TEST_SUITE_P(
    PatternField, SeveralPatterns,
    ::testing::Values(
        Several{"Two", "*.txt;*.md", kTxtAndMd}, Several{"TwoTheOtherWay", "*.md;*.TXT", kTxtAndMd},
        Several{"BlanksAroundSeparators", "  *.txt ;\t*.md  ", kTxtAndMd},
        Several{"MatchingSeveralListedOnce",
                "file*;*.txt;*2.*",
                {"file2.md", "file2.txt", "file10.txt", "notes.txt", "README.TXT"}},
        Several{"SamePatternTwice", "*.md;*.md", {"file2.md", "guide.md"}},
        Several{"EmptyPiecesIgnored", ";*.doc;;  ;", {"plan.doc"}},
        Several{"EverythingAmongOthers", "*.md;*.*", kAll},
        Several{"LiteralNamesTogether", "READ;plan.doc;missing.txt", {"plan.doc", "READ"}},
        Several{"NoneMatches", "*.xls;*.ppt", {}}, Several{"OnlySeparators", ";", {}},
        Several{"OnlySeparatorsAndBlanks", " ; ;; ", {}}, Several{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A message about the pattern goes once a pattern is taken: the line never
// says the field holds no pattern, or refuses one, while files are listed.
// A message of another kind that came after it stays.
TEST_F(PatternField, APatternMessageGoesOnceAPatternIsTaken) {
    moveToData();
    // A step does one thing: it sends hostMessage if there is one, and otherwise types the
    // pattern.
    struct Step {
        const char* what;
        std::string pattern;  // typed and committed; "" for a host message
        std::string hostMessage;
        const char* shownHas;  // what the line then shows ("" for nothing)
    };
    // The steps run on one form, and each expects what the one before it left. *.txt clears the
    // line because a refusal stood there, while *.doc leaves "Cannot read" because that message is
    // not about the pattern. Moving or dropping a step changes what later ones must show.
    const std::vector<Step> steps = {
        {"no pattern", " ; ", "", "no pattern"},
        {"a pattern lists files", "*.md", "", ""},
        {"a refused pattern", "SUB\\*.*", "", "refused"},
        {"a taken pattern", "*.txt", "", ""},
        {"refused again", "/etc/*", "", "refused"},
        {"then another message", "", "Cannot read C:\\DATA\\X", "Cannot read"},
        {"a taken pattern leaves that one", "*.doc", "", "Cannot read"},
        {"no pattern once more", ";", "", "no pattern"},
        {"then another message", "", "Cannot read C:\\DATA\\Y", "Cannot read"},
        {"a pattern leaves that one too", "*.*", "", "Cannot read"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.hostMessage.empty())
            h.typePattern(s.pattern);
        else
            h.host->message(s.hostMessage);
        const std::string shown = lastStatus();
        // Nothing shown needs its own comparison: a search for an empty string succeeds in any
        // text and would prove nothing.
        if (*s.shownHas)
            EXPECT_NE(shown.find(s.shownHas), std::string::npos) << shown;
        else
            EXPECT_EQ(shown, "");
    }
    // The last step typed *.*, so the full list must be there even though the host's message still
    // stands on the status line.
    EXPECT_EQ(h.filesRows(), (Rows{"file2.md", "file2.txt", "file10.txt", "guide.md", "notes.txt",
                                   "plan.doc", "READ", "README.TXT"}));
}

// Before the move the field must already be back at *.*, and the move must list with that;
// following the refused text would list inner.txt and deep.md instead.
TEST_F(PatternField, ARefusedPatternBeforeTheFirstMoveIsNotUsedByIt) {
    h.typePattern("SUB\\*.*");
    EXPECT_EQ(h.value("Dateityp"), "*.*");
    moveToData();
    EXPECT_EQ(h.filesRows(), (Rows{"file2.md", "file2.txt", "file10.txt", "guide.md", "notes.txt",
                                   "plan.doc", "READ", "README.TXT"}));
}

// Case is ignored whether or not the pattern has wildcards: a name typed
// as a pattern lists every file that bears it in any case.
TEST(PatternCase, ALiteralPatternListsEveryCaseOfTheName) {
    // The three spellings must be separate entries on disk, so this needs a host file system that
    // tells case apart.
    FormHarness h("WORK");
    h.dir.write("c/CASES/README.TXT", "upper");
    h.dir.write("c/CASES/readme.txt", "lower");
    h.dir.write("c/CASES/readme.txt.orig", "other");
    h.dir.mkdir("c/CASES/Readme.txt");  // a directory: never a file
    h.setDirsRows({"C:\\CASES\\"});
    h.start();
    h.doubleClickItem("pathsList", "C:\\CASES\\");
    const Rows both = {"readme.txt", "README.TXT"};  // small letters first, as ever
    struct Case {
        const char* pattern;
        Rows files;
    };
    // A literal must fit the whole name, so readme.txt leaves out readme.txt.orig, which readme.*
    // takes in. In README.TXT;Readme.Txt each piece fits both files, and they are still listed
    // once.
    const std::vector<Case> cases = {
        {"Readme.txt", both},
        {"README.TXT", both},
        {"readme.txt", both},
        {"readme.*", {"readme.txt", "README.TXT", "readme.txt.orig"}},
        {"README.TXT;Readme.Txt", both},
        {"readme.TXT.ORIG", {"readme.txt.orig"}},
    };
    for (const Case& c : cases) {
        h.typePattern(c.pattern);
        EXPECT_EQ(h.filesRows(), c.files) << c.pattern;
        EXPECT_EQ(h.items("Dateilist"), c.files) << c.pattern;
    }
}

// PATH_MAX counts the closing null byte, so the longest path has PATH_MAX - 1 bytes: with 4096
// that is 4095, one star and 4094 letters.
TEST_F(PatternField, APatternAsLongAsTheLongestPathIsTaken) {
    moveToData();
    const std::string longest = "*" + std::string(PATH_MAX - 2, 'x');
    ASSERT_EQ(longest.size(), static_cast<std::size_t>(PATH_MAX - 1));
    h.typePattern(longest);
    // The field shows that the pattern was taken, as a refused one would have left the earlier
    // text; the empty list only says that no file bears such a name.
    EXPECT_EQ(h.value("Dateityp"), longest);
    EXPECT_EQ(h.filesRows(), Rows{});
}

}  // namespace
}  // namespace trovix::testing
