// Start-up, moving between drives and directories, and the file list, on
// the engine over fixture trees and real table files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <functional>
#include <ostream>

#include "form/keyboard.h"
#include "form/trovix_form.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;

// c/: WORK (the working directory), DATA with subdirectories and files whose
// names echo them, bin, and a file in the root.
void makeTree(FormHarness& h) {
    h.dir.mkdir("c/WORK/Alpha");
    // In plain byte order sub10 would come before sub2; the expected rows put sub2 first, so this
    // pair shows that digits in names are compared as numbers.
    h.dir.mkdir("c/WORK/sub2");
    h.dir.mkdir("c/WORK/sub10");
    h.dir.write("c/WORK/notes.txt", "n");
    h.dir.mkdir("c/DATA/SUB/DEEP");
    h.dir.write("c/DATA/SUB/inner.txt", "i");
    h.dir.mkdir("c/DATA/OLD.TXT");
    h.dir.write("c/DATA/SUB.TXT", "s");
    h.dir.write("c/DATA/DATA.BAK", "d");
    h.dir.write("c/DATA/README.TXT", "r");
    // The one file in DATA without a dot, there for the pattern "*." to find.
    h.dir.write("c/DATA/READ", "no extension");
    h.dir.mkdir("c/bin");
    h.dir.write("c/readme.1st", "x");
}

TEST(StartUp, FirstStartFillsTheDirectoryTableFromTheWorkingDirectory) {
    FormHarness h("WORK");
    makeTree(h);
    h.start();

    const Rows expected = {"C:\\", "C:\\WORK\\Alpha\\", "C:\\WORK\\sub2\\", "C:\\WORK\\sub10\\"};
    EXPECT_EQ(h.dirsRows(), expected);
    EXPECT_EQ(h.items("pathsList"), expected);
    EXPECT_EQ(h.value("currPath"), "C:\\");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\");
    EXPECT_EQ(h.filesRows(), Rows{});
    EXPECT_EQ(h.items("drivesList"), (Rows{"C", "W"}));
    EXPECT_EQ(h.value("Dateityp"), "*.*");
    EXPECT_EQ(h.num(), 0);
}

// DEEP has nothing below it, so just the directories above it remain, from the root down. DEEP has
// no row of its own, which leaves three rows for a path three levels deep.
TEST(StartUp, WorkingDirectoryWithoutSubdirectoriesGivesItsAncestorsOnly) {
    FormHarness h("DATA/SUB/DEEP");
    makeTree(h);
    h.start();
    EXPECT_EQ(h.dirsRows(), (Rows{"C:\\", "C:\\DATA\\", "C:\\DATA\\SUB\\"}));
}

TEST(StartUp, SecondStartShowsTheLastNavigationAndEmptiesTheFileList) {
    FormHarness h("WORK");
    makeTree(h);
    h.start();
    h.doubleClickItem("pathsList", "C:\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    const Rows left = h.dirsRows();
    // Without files listed before the restart, the empty file list after it would prove nothing.
    ASSERT_FALSE(h.filesRows().empty());

    h.start();
    EXPECT_EQ(h.dirsRows(), left);
    EXPECT_EQ(h.items("pathsList"), left);
    EXPECT_EQ(h.value("currPath"), left.front());
    EXPECT_EQ(h.value("Verzeichnis"), left.front());
    EXPECT_EQ(h.filesRows(), Rows{});
    EXPECT_EQ(h.num(), 0);
}

// The final rows alone could not tell whether the old listing flashed up first, so every change of
// the path list is recorded while the form opens.
TEST(StartUp, AStartDirectoryIsShownWithoutTheOldListingBeforeIt) {
    FormHarness h("WORK");
    makeTree(h);
    h.setDirsRows({"C:\\", "C:\\bin\\", "C:\\WORK\\"});
    // The form is made by hand instead of by h.start(), which would open it before the recorder
    // below is in place.
    auto made = form::TrovixForm::create(*h.host, h.frontEnd, {});
    ASSERT_TRUE(made.ok());
    h.trovix = std::move(made).value();
    std::vector<Rows> shown;
    const engine::Object* paths = &h.object("pathsList");
    h.frontEnd.onChanged = [&](const engine::Object& object) {
        if (&object == paths)
            shown.push_back(*object.list().items());
    };
    h.trovix->openAndMoveTo("C:\\DATA\\");

    const Rows moved = {"C:\\", "C:\\DATA\\OLD.TXT\\", "C:\\DATA\\SUB\\"};
    EXPECT_EQ(h.dirsRows(), moved);
    EXPECT_EQ(h.items("pathsList"), moved);
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_EQ(h.num(), 1);
    // With nothing recorded the loop below would pass without checking anything.
    ASSERT_FALSE(shown.empty());
    for (const Rows& rows : shown)
        EXPECT_NE(rows, (Rows{"C:\\", "C:\\bin\\", "C:\\WORK\\"}));
}

struct MoveCase {
    const char* name;
    Rows before;       // DIRS.DB at start
    const char* list;  // the list double-clicked
    const char* item;  // its item
    Rows dirs;         // DIRS.DB afterwards
    Rows files;        // files.db afterwards
    const char* verzeichnis;
    // Counted from 1, with 0 for no selection: a double-click on a path selects the first file,
    // one on a drive selects none.
    long fileSelection;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class Move : public ::testing::TestWithParam<MoveCase> {};

// Each case builds its own form and tree, so the one double-click is the first move and Num must
// be exactly 1. The tables and the lists are compared with the same expected rows, so a list left
// stale after its table was refilled fails.
TEST_P(Move, RefillsBothTablesAndBothLists) {
    const MoveCase& c = GetParam();
    FormHarness h("WORK");
    makeTree(h);
    // The start shows the rows stored here, which puts the item of the path cases into the list to
    // be double-clicked.
    h.setDirsRows(c.before);
    h.start();
    h.doubleClickItem(c.list, c.item);

    EXPECT_EQ(h.dirsRows(), c.dirs);
    EXPECT_EQ(h.items("pathsList"), c.dirs);
    EXPECT_EQ(h.object("pathsList").list().selection(), c.dirs.empty() ? 0 : 1);
    EXPECT_EQ(h.filesRows(), c.files);
    EXPECT_EQ(h.items("Dateilist"), c.files);
    EXPECT_EQ(h.object("Dateilist").list().selection(), c.fileSelection);
    EXPECT_EQ(h.value("Verzeichnis"), c.verzeichnis);
    EXPECT_EQ(h.num(), 1);
}

// A root has no directory above it and does not list itself, so these are subdirectories alone.
// Case is ignored in the order: by bytes, bin would come last.
const Rows kRootDirs = {"C:\\bin\\", "C:\\DATA\\", "C:\\WORK\\"};
// Directories are kept out of the file list by their type, whatever their
// names share with files: SUB.TXT and DATA.BAK are listed, OLD.TXT is not.
const Rows kDataFiles = {"DATA.BAK", "READ", "README.TXT", "SUB.TXT"};

INSTANTIATE_TEST_SUITE_P(
    Navigation, Move,
    ::testing::Values(
        MoveCase{"Drive", {"C:\\"}, "drivesList", "C", kRootDirs, {"readme.1st"}, "C:\\", 0},
        MoveCase{"Root", {"C:\\"}, "pathsList", "C:\\", kRootDirs, {"readme.1st"}, "C:\\", 1},
        MoveCase{"BelowRoot",
                 {"C:\\DATA\\"},
                 "pathsList",
                 "C:\\DATA\\",
                 {"C:\\", "C:\\DATA\\OLD.TXT\\", "C:\\DATA\\SUB\\"},
                 kDataFiles,
                 "C:\\DATA\\",
                 1},
        MoveCase{"TwoBelowRoot",
                 {"C:\\DATA\\SUB\\"},
                 "pathsList",
                 "C:\\DATA\\SUB\\",
                 {"C:\\", "C:\\DATA\\", "C:\\DATA\\SUB\\DEEP\\"},
                 {"inner.txt"},
                 "C:\\DATA\\SUB\\",
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A root without subdirectories gives no rows at all, so currPath cannot come from the first row
// and shows the drive's root instead.
TEST(Navigation, DriveWithoutSubdirectoriesEmptiesThePathList) {
    FormHarness h("WORK", {{'D', "d"}});
    makeTree(h);
    h.dir.write("d/only.txt", "o");
    h.start();
    h.doubleClickItem("drivesList", "D");
    EXPECT_EQ(h.dirsRows(), Rows{});
    EXPECT_EQ(h.items("pathsList"), Rows{});
    EXPECT_EQ(h.filesRows(), Rows{"only.txt"});
    EXPECT_EQ(h.value("Verzeichnis"), "D:\\");
    EXPECT_EQ(h.value("currPath"), "D:\\");
}

// A drive without its medium is no place to go: the lists stay as they were.
TEST(Navigation, DriveWhoseDirectoryIsMissingIsRefusedAndChangesNothing) {
    // Drive E is offered in the list, but its host directory is not made anywhere in this test.
    FormHarness h("WORK", {{'E', "no-such-dir"}});
    makeTree(h);
    h.start();
    // Two moves first, so that there are filled lists and a count above 0 which a refused move
    // could spoil.
    h.doubleClickItem("pathsList", "C:\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    const Rows dirs = h.dirsRows(), files = h.filesRows();
    const long num = h.num();
    // Emptied so that the last line read below can only come from the refused move.
    h.frontEnd.statusLines.clear();
    h.doubleClickItem("drivesList", "E");
    EXPECT_EQ(h.dirsRows(), dirs);
    EXPECT_EQ(h.filesRows(), files);
    EXPECT_EQ(h.items("pathsList"), dirs);
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_EQ(h.num(), num);
    ASSERT_FALSE(h.frontEnd.statusLines.empty());
    EXPECT_EQ(h.frontEnd.statusLines.back(), "Cannot go to E:\\: the directory of drive E:, " +
                                                 h.dir / "no-such-dir" + ", does not exist");
}

TEST(Navigation, DirectoryThatVanishedIsRefusedAndChangesNothing) {
    FormHarness h("WORK");
    makeTree(h);
    // The start shows a stored row without checking that its directory exists; the check comes
    // with the move.
    h.setDirsRows({"C:\\DATA\\GONE\\"});
    h.start();
    h.frontEnd.statusLines.clear();
    h.doubleClickItem("pathsList", "C:\\DATA\\GONE\\");
    EXPECT_EQ(h.dirsRows(), (Rows{"C:\\DATA\\GONE\\"}));
    EXPECT_EQ(h.filesRows(), Rows{});
    EXPECT_EQ(h.num(), 0);
    ASSERT_FALSE(h.frontEnd.statusLines.empty());
    EXPECT_EQ(h.frontEnd.statusLines.back(), "Cannot go to C:\\DATA\\GONE\\: it does not exist");
}

TEST(Navigation, BlankPathEntryCountsButMovesNowhere) {
    FormHarness h("WORK", {{'D', "d"}});
    makeTree(h);
    // The directory has to exist, though empty, or the move to D would be refused and the path
    // list would keep its rows.
    h.dir.mkdir("d");
    h.start();
    h.doubleClickItem("pathsList", "C:\\");
    h.doubleClickItem("drivesList", "D");  // a drive without subdirectories
    ASSERT_EQ(h.items("pathsList"), Rows{});
    const Rows files = h.filesRows();

    h.doubleClick("pathsList");  // nothing offered there
    // Two real moves and the double-click on nothing make 3. A refused move, in contrast, leaves
    // Num as it was.
    EXPECT_EQ(h.num(), 3);
    EXPECT_EQ(h.value("Verzeichnis"), "D:\\");
    EXPECT_EQ(h.value("currPath"), "D:\\");
    EXPECT_EQ(h.dirsRows(), Rows{});
    EXPECT_EQ(h.filesRows(), files);
}

TEST(Navigation, PathClickOnlyShowsTheEntry) {
    FormHarness h("WORK");
    makeTree(h);
    h.start();
    h.doubleClickItem("pathsList", "C:\\");
    const Rows dirs = h.dirsRows(), files = h.filesRows();
    h.clickItem("pathsList", "C:\\DATA\\");
    EXPECT_EQ(h.value("currPath"), "C:\\DATA\\");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\");
    EXPECT_EQ(h.dirsRows(), dirs);
    EXPECT_EQ(h.filesRows(), files);
    EXPECT_EQ(h.num(), 1);
}

// The Move cases each make one move on a fresh form. Here a path move follows a drive move on the
// same form, and must give the same rows and files as the BelowRoot case.
TEST(Navigation, DriveThenPathReopensTheCursorTheDriveLeftOpen) {
    FormHarness h("WORK");
    makeTree(h);
    h.start();
    h.doubleClickItem("drivesList", "C");
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    EXPECT_EQ(h.dirsRows(), (Rows{"C:\\", "C:\\DATA\\OLD.TXT\\", "C:\\DATA\\SUB\\"}));
    EXPECT_EQ(h.filesRows(), kDataFiles);
}

// Whatever the route, the drive list highlights the drive of the directory
// the form is in afterwards, also where a click on another drive came
// before the move. Each step begins where the one before it ended.
TEST(Navigation, TheDriveListHighlightsTheCurrentDirectorysDriveAfterEveryMove) {
    FormHarness h("WORK", {{'H', "home"}});
    makeTree(h);
    h.dir.mkdir("home/docs/deep");
    auto press = [&h](engine::Key key, bool alt = false) {
        h.form().keyPress(engine::KeyPress{key, "", alt, 1});
    };
    // A start, with its keys, in the working directory or in `dir`.
    auto startIn = [&h](const std::string& dir) {
        // The old form is destroyed before its successor is created, so two forms do not share the
        // host and its tables at the same time.
        h.trovix.reset();
        auto made = form::TrovixForm::create(*h.host, h.frontEnd, {});
        ASSERT_TRUE(made.ok());
        h.trovix = std::move(made).value();
        if (dir.empty())
            h.trovix->open();
        else
            h.trovix->openAndMoveTo(dir);
        // Keys are bound to one form, so each restart binds them anew; the Backspace, Alt+Up and
        // F5 steps depend on it.
        ASSERT_TRUE(form::bindKeys(*h.trovix).ok());
    };
    struct Step {
        const char* route;
        std::function<void()> go;
        const char* verzeichnis;
    };
    const std::vector<Step> steps = {
        {"a first start in the working directory", [&] { startIn(""); }, "C:\\"},
        {"a drive double-clicked", [&] { h.doubleClickItem("drivesList", "H"); }, "H:\\"},
        {"a typed path", [&] { h.form().commitTyped(h.object("currPath"), "C:\\DATA\\SUB"); },
         "C:\\DATA\\SUB\\"},
        {"a path entry double-clicked after a click on another drive",
         [&] {
             // The click takes the highlight to H while the form is still in C:\DATA\SUB\. The
             // entry double-clicked next is the row of the directory above, and the move has to
             // bring the highlight back to C.
             h.clickItem("drivesList", "H");
             h.doubleClickItem("pathsList", "C:\\DATA\\");
         },
         "C:\\DATA\\"},
        {"a start in a directory", [&] { startIn("H:\\docs\\deep\\"); }, "H:\\docs\\deep\\"},
        {"Backspace after a click on another drive",
         [&] {
             h.clickItem("drivesList", "C");
             // The click left the focus in the drive list, and Backspace is meant for the path
             // list. Alt+Up and F5 below are pressed without this step.
             h.form().setFocus(h.object("pathsList"));
             press(engine::Key::Backspace);
         },
         "H:\\docs\\"},
        {"Alt+Up after a click on another drive",
         [&] {
             h.clickItem("drivesList", "W");
             press(engine::Key::Up, true);
         },
         "H:\\"},
        {"F5 after a click on another drive",
         [&] {
             // F5 goes nowhere, so Verzeichnis stays H:\, yet the highlight must still return from
             // C to H.
             h.clickItem("drivesList", "C");
             press(engine::Key::F5);
         },
         "H:\\"},
        // The first row of a drive root's listing: its first subdirectory.
        {"a start showing the last listing", [&] { startIn(""); }, "H:\\docs\\"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.route);
        step.go();
        EXPECT_EQ(h.value("Verzeichnis"), step.verzeichnis);
        // The expected drive is the first letter of the expected directory: H for H:\docs\.
        EXPECT_EQ(h.value("drivesList"), std::string(1, step.verzeichnis[0]));
    }
}

TEST(Pattern, IgnoredBeforeTheFirstMoveAndAppliedAfter) {
    FormHarness h("WORK");
    makeTree(h);
    h.setDirsRows({"C:\\DATA\\"});
    h.start();
    // Before any move there is no listing to filter, so the pattern is only kept for the first
    // move.
    h.typePattern("*.TXT");
    EXPECT_EQ(h.filesRows(), Rows{});
    EXPECT_EQ(h.items("Dateilist"), Rows{});

    h.doubleClickItem("pathsList", "C:\\DATA\\");  // uses the pattern typed
    // Of the four files in DATA these two match. The directory OLD.TXT matches by name too, but
    // stays out.
    EXPECT_EQ(h.filesRows(), (Rows{"README.TXT", "SUB.TXT"}));
    const Rows dirs = h.dirsRows();

    h.typePattern("*.");  // names without an extension
    EXPECT_EQ(h.filesRows(), Rows{"READ"});
    EXPECT_EQ(h.items("Dateilist"), Rows{"READ"});
    // A new pattern refills the file list alone; the directory rows stay.
    EXPECT_EQ(h.dirsRows(), dirs);
    // Filtering again leaves no file selected, unlike a path double-click, which selects the
    // first.
    EXPECT_EQ(h.object("Dateilist").list().selection(), 0);
}

}  // namespace
}  // namespace trovix::testing
