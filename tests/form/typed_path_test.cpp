// Paths typed into the chosen path, one level up with Backspace and Alt+Up:
// each must end exactly as the double-click on that entry of the path list
// ends, and a path that leads nowhere must change nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "form/keyboard.h"
#include "tests/form/harness.h"
#include "tests/support/guards.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;
using engine::Key;
using engine::KeyPress;

// Everything a move leaves behind.
struct Outcome {
    // The braces in Machine::outcome() fill these members by position, so the order here and there
    // must stay the same. Swapping two members of one type would still compile and would only
    // mislabel the values.
    long num;
    std::string verzeichnis, currPath;
    Rows dirs, files, paths, dateien;
    long pathSelection, fileSelection;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest calls this when a comparison fails. It prints row counts and the last dirs row only,
// and leaves out paths and dateien, so two outcomes that differ just there print alike.
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "Num " << o.num << ", Verzeichnis " << o.verzeichnis << ", currPath " << o.currPath
        << ", " << o.dirs.size() << " dirs rows (" << (o.dirs.empty() ? "" : o.dirs.back()) << "), "
        << o.files.size() << " files rows, selections " << o.pathSelection << "/"
        << o.fileSelection;
}

// C:\DATA\ with SUB\DEEP, two files, and beside it two names starting "M".
class Machine {
public:
    // The tree and the dirs rows are laid down before start() so that the form opens on them. The
    // keys are bound after it, because bindKeys needs the form that h.trovix points to. A failure
    // is reported with EXPECT, as ASSERT returns from its function and cannot be used in a
    // constructor.
    Machine() : h("WORK") {
        h.dir.mkdir("c/DATA/SUB/DEEP");
        h.dir.write("c/DATA/SUB/inner.txt", "i");
        h.dir.write("c/DATA/README.TXT", "r");
        h.dir.write("c/DATA/notes.doc", "n");
        h.dir.mkdir("c/Music");
        h.dir.mkdir("c/Movies");
        h.setDirsRows({"C:\\", "C:\\DATA\\"});
        h.start();
        Status keys = form::bindKeys(*h.trovix);
        EXPECT_TRUE(keys.ok()) << keys.error().message();
    }
    // Into `entry` by double-clicks from C:\ down, as a user would.
    void goTo(const std::string& entry) {
        h.doubleClickItem("pathsList", "C:\\");
        std::string at = "C:\\";
        std::size_t from = 3;
        while (at != entry) {
            const auto next = entry.find('\\', from);
            at = entry.substr(0, next + 1);
            h.doubleClickItem("pathsList", at);
            from = next + 1;
        }
        // A failed ASSERT leaves goTo only; the test that called it carries on.
        ASSERT_EQ(h.value("Verzeichnis"), entry);
    }
    Outcome outcome() {
        return {h.num(),
                h.value("Verzeichnis"),
                h.value("currPath"),
                h.dirsRows(),
                h.filesRows(),
                h.items("pathsList"),
                h.items("Dateilist"),
                h.object("pathsList").list().selection(),
                h.object("Dateilist").list().selection()};
    }
    // Types into currPath and presses Enter there, as the view hands it on.
    void typeAndEnter(const std::string& text) {
        // The field gets the focus first because keyPress is told no target: the form decides by
        // its focus who receives the Enter.
        engine::Object& field = h.object("currPath");
        h.form().setFocus(field);
        h.form().typing(field, text);
        EXPECT_TRUE(press(Key::Enter));
    }
    // Returns what the form says about the key: true when it took it, even if nothing moved, and
    // false when the key is left to the field being typed in.
    bool press(Key key, bool alt = false) { return h.form().keyPress(KeyPress{key, "", alt, 5}); }
    std::string focus() { return h.form().focus() ? h.form().focus()->name() : "none"; }

    FormHarness h;
};

// A typed path that must be accepted. A leading HOST in `typed` stands for the host directory
// behind C:\, which is known only once a Machine exists, later than these values are built.
struct TypedCase {
    const char* name;
    std::string from;  // where the user is
    std::string typed;
    std::string entry;  // the path entry whose double-click it must equal
    bool here = false;  // the entry is `from`, which the list does not offer: F5 instead
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedPath : public ::testing::TestWithParam<TypedCase> {};

// Two machines with like trees start from the same directory. One takes the typed path, the other
// the double-click, and everything they leave behind is compared, selections included.
TEST_P(TypedPath, EndsAsTheDoubleClickOnItsEntry) {
    const TypedCase& c = GetParam();
    Machine typed;
    Machine clicked;
    typed.goTo(c.from);
    clicked.goTo(c.from);
    std::string text = c.typed;
    // HOST/DATA/SUB becomes cRoot + "/DATA/SUB", and HOST alone becomes cRoot.
    if (text.rfind("HOST", 0) == 0)
        text = typed.h.cRoot + text.substr(4);
    {
        // HOME points at the typed machine's own DATA directory, so ~/SUB leads to C:\DATA\SUB\.
        // The block limits the guard to the typing.
        const EnvironmentGuard home("HOME", typed.h.cRoot + "/DATA");
        typed.typeAndEnter(text);
    }
    if (c.here)
        EXPECT_TRUE(clicked.press(Key::F5));
    else
        clicked.h.doubleClickItem("pathsList", c.entry);

    // Equality alone would also hold if both machines had stayed put or gone wrong in the same
    // way, so the next check names the directory they must have reached.
    EXPECT_EQ(typed.outcome(), clicked.outcome());
    EXPECT_EQ(typed.h.value("Verzeichnis"), c.entry);
    // An accepted path leaves no typed text over the field's value, and asks the front end to
    // select nothing, which it does only for a refusal.
    EXPECT_FALSE(typed.h.object("currPath").typedText().has_value());
    EXPECT_TRUE(typed.h.frontEnd.selectedTyped.empty());
}

INSTANTIATE_TEST_SUITE_P(
    , TypedPath,
    ::testing::Values(
        TypedCase{"DosPath", "C:\\DATA\\", "C:\\DATA\\SUB", "C:\\DATA\\SUB\\"},
        TypedCase{"DosPathFinalSeparator", "C:\\DATA\\", "C:\\DATA\\SUB\\", "C:\\DATA\\SUB\\"},
        TypedCase{"DosPathOtherCase", "C:\\DATA\\", "c:\\Data\\sUB", "C:\\DATA\\SUB\\"},
        TypedCase{"DosPathOtherCaseFinalSeparator", "C:\\DATA\\", "c:\\data\\sub\\",
                  "C:\\DATA\\SUB\\"},
        TypedCase{"DosPathElsewhere", "C:\\DATA\\SUB\\DEEP\\", "C:\\DATA", "C:\\DATA\\"},
        TypedCase{"SpacesAround", "C:\\DATA\\", "  C:\\DATA\\SUB  ", "C:\\DATA\\SUB\\"},
        TypedCase{"FromTheDriveRoot", "C:\\DATA\\", "\\DATA\\SUB", "C:\\DATA\\SUB\\"},
        TypedCase{"FromTheDriveRootUp", "C:\\DATA\\SUB\\", "\\DATA", "C:\\DATA\\"},
        TypedCase{"TheDriveRootAlone", "C:\\DATA\\SUB\\", "\\", "C:\\"},
        TypedCase{"Relative", "C:\\DATA\\", "sub", "C:\\DATA\\SUB\\"},
        TypedCase{"RelativeFinalSeparator", "C:\\DATA\\SUB\\", "deep\\", "C:\\DATA\\SUB\\DEEP\\"},
        TypedCase{"RelativeWithDots", "C:\\DATA\\", "SUB\\DEEP\\..", "C:\\DATA\\SUB\\"},
        TypedCase{"Here", "C:\\DATA\\SUB\\", ".", "C:\\DATA\\SUB\\", true},
        TypedCase{"Parent", "C:\\DATA\\SUB\\", "..", "C:\\DATA\\"},
        TypedCase{"ParentFinalSeparator", "C:\\DATA\\SUB\\DEEP\\", "..\\", "C:\\DATA\\SUB\\"},
        TypedCase{"GrandParent", "C:\\DATA\\SUB\\DEEP\\", "..\\..", "C:\\DATA\\"},
        TypedCase{"HostPath", "C:\\DATA\\", "HOST/DATA/SUB", "C:\\DATA\\SUB\\"},
        TypedCase{"HostPathWithDotsAndFinalSlash", "C:\\DATA\\", "HOST/DATA/SUB/DEEP/../",
                  "C:\\DATA\\SUB\\"},
        TypedCase{"HostPathOfTheDriveRoot", "C:\\DATA\\", "HOST", "C:\\"},
        TypedCase{"Home", "C:\\DATA\\", "~/SUB", "C:\\DATA\\SUB\\"},
        TypedCase{"HomeAlone", "C:\\DATA\\SUB\\", "~", "C:\\DATA\\"},
        TypedCase{"HomeWithFinalSlash", "C:\\DATA\\SUB\\", "~/", "C:\\DATA\\"},
        TypedCase{"HomeTwoLevels", "C:\\DATA\\SUB\\", "~/SUB/DEEP/", "C:\\DATA\\SUB\\DEEP\\"},
        TypedCase{"DriveRoot", "C:\\DATA\\", "c:", "C:\\"}),
    [](const auto& info) { return std::string(info.param.name); });

// A typed path that must be refused, with the whole status line expected for it.
struct RefusedCase {
    const char* name;
    std::string typed;
    std::string message;
};

class RefusedPath : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPath, ChangesNothingSaysWhyAndKeepsTheTextSelected) {
    const RefusedCase& c = GetParam();
    Machine m;
    m.goTo("C:\\DATA\\");
    const Outcome before = m.outcome();
    m.typeAndEnter(c.typed);

    // This holds although the refused text is still in the field: the outcome reads the value of
    // currPath, which typing does not touch, while the typed text is kept apart and checked below.
    EXPECT_EQ(m.outcome(), before);
    // ASSERT rather than EXPECT, since back() on an empty list is undefined.
    ASSERT_FALSE(m.h.frontEnd.statusLines.empty());
    EXPECT_EQ(m.h.frontEnd.statusLines.back(), c.message);
    EXPECT_EQ(m.h.object("currPath").typedText(), c.typed);
    EXPECT_EQ(m.h.frontEnd.selectedTyped, Rows{"currPath"});
    EXPECT_EQ(m.focus(), "currPath");

    // Escape puts the field back; a second Escape is the Exit control's.
    EXPECT_TRUE(m.press(Key::Escape));
    // The first Escape drops only the typed text, which uncovers the old value, and closes
    // nothing.
    EXPECT_FALSE(m.h.object("currPath").typedText().has_value());
    EXPECT_EQ(m.h.value("currPath"), "C:\\DATA\\");
    EXPECT_EQ(m.h.frontEnd.closed, 0);
    EXPECT_TRUE(m.press(Key::Escape));
    EXPECT_EQ(m.h.frontEnd.closed, 1);
}

// The message quotes the path as it was typed, so a relative "nope" is not shown as C:\DATA\nope.
// Blanks alone count as nothing typed, yet they too stay in the field.
INSTANTIATE_TEST_SUITE_P(
    , RefusedPath,
    ::testing::Values(
        RefusedCase{"Missing", "C:\\DATA\\NOPE", "Cannot go to C:\\DATA\\NOPE: it does not exist"},
        RefusedCase{"MissingRelative", "nope", "Cannot go to nope: it does not exist"},
        RefusedCase{"AFile", "C:\\DATA\\README.TXT",
                    "Cannot go to C:\\DATA\\README.TXT: it is not a directory"},
        RefusedCase{"UnmappedDrive", "Q:\\DATA", "Cannot go to Q:\\DATA: drive Q: is not mapped"},
        RefusedCase{"HostPathOnNoDrive", "/proc", "Cannot go to /proc: no drive holds it"},
        RefusedCase{"Nothing", "   ", "Cannot go to: type a directory to go to"}),
    [](const auto& info) { return std::string(info.param.name); });

// Once a typed path is taken, the line no longer says that the one typed
// before could not be reached; a message that came after the refusal stays.
TEST(TypedPathEditing, ARefusalGoesWhenATypedPathIsTaken) {
    Machine m;
    m.goTo("C:\\DATA\\");
    m.typeAndEnter("NOPE");
    ASSERT_EQ(m.h.lastStatus(), "Cannot go to NOPE: it does not exist");
    m.typeAndEnter("SUB");
    EXPECT_EQ(m.h.value("Verzeichnis"), "C:\\DATA\\SUB\\");
    EXPECT_EQ(m.h.lastStatus(), "");

    m.typeAndEnter("NOPE");
    m.h.host->message("Cannot read C:\\DATA\\SUB\\DEEP");
    m.typeAndEnter("..");
    EXPECT_EQ(m.h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_EQ(m.h.lastStatus(), "Cannot read C:\\DATA\\SUB\\DEEP");
}

// The refusal goes with the text it refused: when a move writes the field
// over it, or Escape puts the field back.
TEST(TypedPathEditing, ARefusalGoesWithTheTextItRefused) {
    struct Case {
        const char* name;
        std::function<void(Machine&)> then;
        std::string verzeichnis;
    };
    const std::vector<Case> cases = {
        {"a double-click elsewhere",
         [](Machine& m) { m.h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\"); },
         "C:\\DATA\\SUB\\"},
        {"a click on an entry", [](Machine& m) { m.h.clickItem("pathsList", "C:\\DATA\\SUB\\"); },
         "C:\\DATA\\"},
        {"Escape", [](Machine& m) { EXPECT_TRUE(m.press(Key::Escape)); }, "C:\\DATA\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine for each case, so that no status line or typed text carries over.
        Machine m;
        m.goTo("C:\\DATA\\");
        m.typeAndEnter("NOPE");
        ASSERT_EQ(m.h.lastStatus(), "Cannot go to NOPE: it does not exist");
        c.then(m);
        EXPECT_FALSE(m.h.object("currPath").typedText().has_value());
        EXPECT_EQ(m.h.value("Verzeichnis"), c.verzeichnis);
        EXPECT_EQ(m.h.lastStatus(), "");
        // Escape with a typed text in the field must not reach the Exit control.
        EXPECT_EQ(m.h.frontEnd.closed, 0);
    }
}

TEST(TypedPathEditing, LeavingKeepsTheTextAndAMethodWritingTheFieldDropsIt) {
    Machine m;
    m.goTo("C:\\DATA\\");
    engine::Object& field = m.h.object("currPath");
    m.h.form().setFocus(field);
    m.h.form().typing(field, "C:\\DATA\\SU");
    // Leaving the field is not Enter: the text stays as typed, and the value, Num and directory
    // stay those of C:\DATA\.
    m.h.form().leaveTyped(field, "C:\\DATA\\SU");
    EXPECT_EQ(field.typedText(), "C:\\DATA\\SU");
    EXPECT_EQ(field.value(), "C:\\DATA\\");
    EXPECT_EQ(m.h.num(), 2);

    // The click writes the field's value, and that drops the typed text even though the directory
    // does not change.
    m.h.clickItem("pathsList", "C:\\DATA\\SUB\\");
    EXPECT_FALSE(field.typedText().has_value());
    EXPECT_EQ(field.value(), "C:\\DATA\\SUB\\");
    EXPECT_EQ(m.h.value("Verzeichnis"), "C:\\DATA\\");
}

struct CompletionCase {
    const char* name;
    std::string typed;
    std::string completed;  // "" when Tab moves the focus on instead
};

class TabInTypedPath : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(TabInTypedPath, CompletesTheOneSubdirectoryOrMovesTheFocus) {
    const CompletionCase& c = GetParam();
    Machine m;
    m.goTo("C:\\DATA\\");
    // HOST is replaced in the typed and in the expected text alike, so both name the same host
    // directory.
    auto host = [&](std::string text) {
        return text.rfind("HOST", 0) == 0 ? m.h.cRoot + text.substr(4) : text;
    };
    engine::Object& field = m.h.object("currPath");
    m.h.form().setFocus(field);
    m.h.form().typing(field, host(c.typed));
    EXPECT_TRUE(m.press(Key::Tab));
    // With nothing to complete, Tab does its usual work: the focus goes on to Dateityp and the
    // typed text stays as it was.
    if (c.completed.empty()) {
        EXPECT_EQ(m.focus(), "Dateityp");
        EXPECT_EQ(field.typedText(), host(c.typed));
    } else {
        EXPECT_EQ(m.focus(), "currPath");
        EXPECT_EQ(field.typedText(), host(c.completed));
    }
    EXPECT_EQ(m.h.num(), 2);  // completing moves nowhere
}

INSTANTIATE_TEST_SUITE_P(
    , TabInTypedPath,
    ::testing::Values(CompletionCase{"DosName", "C:\\DA", "C:\\DATA\\"},
                      CompletionCase{"KeepsWhatWasTyped", "c:\\data\\s", "c:\\data\\SUB\\"},
                      CompletionCase{"Relative", "su", "SUB\\"},
                      CompletionCase{"AfterASeparator", "C:\\DATA\\SUB\\", "C:\\DATA\\SUB\\DEEP\\"},
                      CompletionCase{"HostPath", "HOST/DA", "HOST/DATA/"},
                      CompletionCase{"TwoStartSo", "C:\\M", ""},
                      CompletionCase{"OnlyAFileStartsSo", "C:\\DATA\\READ", ""},
                      CompletionCase{"NoneStartsSo", "C:\\X", ""},
                      CompletionCase{"InAMissingDirectory", "C:\\NOPE\\S", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TabInAnUntypedPath, MovesTheFocus) {
    Machine m;
    m.h.form().setFocus(m.h.object("currPath"));
    EXPECT_TRUE(m.press(Key::Tab));
    EXPECT_EQ(m.focus(), "Dateityp");
}

// Backspace goes up only from the lists, since a typing field needs it for its text. Alt+Up is
// tried in a field as well as on a list.
TEST(OneLevelUp, BackspaceOnEachListAndAltUpAnywhereEndAsTheParentsDoubleClick) {
    struct Way {
        const char* name;
        std::string focus;
        Key key;
        bool alt;
    };
    const std::vector<Way> ways = {
        {"Backspace on the path list", "pathsList", Key::Backspace, false},
        {"Backspace on the file list", "Dateilist", Key::Backspace, false},
        {"Backspace on the drive list", "drivesList", Key::Backspace, false},
        {"Alt+Up in the pattern field", "Dateityp", Key::Up, true},
        {"Alt+Up on the path list", "pathsList", Key::Up, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Machine up;
        Machine clicked;
        up.goTo("C:\\DATA\\SUB\\");
        clicked.goTo("C:\\DATA\\SUB\\");
        // The focus is set after goTo, so that the double-clicks cannot move it away from the
        // control under test.
        up.h.form().setFocus(up.h.object(way.focus));
        EXPECT_TRUE(up.press(way.key, way.alt));
        clicked.h.doubleClickItem("pathsList", "C:\\DATA\\");
        EXPECT_EQ(up.outcome(), clicked.outcome());
        EXPECT_EQ(up.h.value("Verzeichnis"), "C:\\DATA\\");
    }
}

TEST(OneLevelUp, AtADriveRootNothingHappens) {
    Machine m;
    m.goTo("C:\\");
    const Outcome before = m.outcome();
    // Both keys count as taken although there is no parent to go to, so true here does not mean
    // that something moved.
    EXPECT_TRUE(m.press(Key::Backspace));
    EXPECT_TRUE(m.press(Key::Up, true));
    EXPECT_EQ(m.outcome(), before);
}

TEST(OneLevelUp, BackspaceInATypingFieldEditsItsText) {
    Machine m;
    m.goTo("C:\\DATA\\SUB\\");
    m.h.form().setFocus(m.h.object("currPath"));
    // False hands the key back for the field's own editing. Were it taken as one level up, the
    // directory would become C:\DATA\.
    EXPECT_FALSE(m.press(Key::Backspace));
    EXPECT_EQ(m.h.value("Verzeichnis"), "C:\\DATA\\SUB\\");
}

}  // namespace
}  // namespace trovix::testing
