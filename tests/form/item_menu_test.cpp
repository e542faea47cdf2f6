// The right button's menus on files and path entries, opened by the pointer
// and by key, and what a selected item tells on the status line.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <functional>

#include <ctime>
#include <filesystem>
#include <functional>

#include "form/keyboard.h"
#include "tests/form/harness.h"
#include "tests/support/guards.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;
using Menu = RecordingFrontEnd::Menu;

// The tests compare these with the labels the front end recorded, where a disabled entry ends in "
// (off)", so a match also shows that each entry is enabled.
const Rows kFileMenu = {"Open", "Open with default application", "Copy DOS path", "Copy host path"};
// The "-" is how the recording front end writes a separator.
const Rows kPathMenu = {"Open", "Open in file manager", "Copy DOS path", "Copy host path",
                        "-",    "New folder…"};

class ItemMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // xdg-open is found in the Windows directory before $PATH.
        const std::string xdgOpen = h.winDir + "/xdg-open";
        std::filesystem::copy_file(TROVIX_STUB_PROGRAM, xdgOpen);
        // Sets the execute bits outright, whatever mode the stub was built with.
        chmod(xdgOpen.c_str(), 0755);
        h.dir.mkdir("c/DATA/SUB");
        h.dir.write("c/DATA/README.TXT", "r");
        // A shell would split this name at its blanks and act on the semicolon, the $( ) and the
        // quotes; the launch tests expect it to arrive as one unchanged argument.
        h.dir.write("c/DATA/a b;$(touch x) 'q'.txt", "hostile");
        // The row has to be in the table before the form opens, because the double-click below
        // looks the entry up by its text.
        h.setDirsRows({"C:\\DATA\\"});
        h.start();
        Status keys = form::bindKeys(*h.trovix);
        ASSERT_TRUE(keys.ok()) << keys.error().message();
        h.doubleClickItem("pathsList", "C:\\DATA\\");
    }
    long rowOf(const std::string& list, const std::string& item) {
        const Rows items = h.items(list);
        const auto at = std::find(items.begin(), items.end(), item);
        EXPECT_NE(at, items.end()) << item;
        return static_cast<long>(at - items.begin()) + 1;
    }
    // What a right-click must leave alone.
    struct State {
        std::string currPath, verzeichnis, anleitung;
        Rows dirs, files;
        long num, pathSelection, fileSelection;
        // Compares member by member, so a field added here is checked by the tests without further
        // change, provided state() fills it in the same position.
        bool operator==(const State&) const = default;
    };
    // The directory and file rows are read from the tables, not from the lists on the form, so a
    // stray write shows up even if the screen looks the same.
    State state() {
        return {h.value("currPath"),
                h.value("Verzeichnis"),
                h.value("Anleitung"),
                h.dirsRows(),
                h.filesRows(),
                h.num(),
                h.object("pathsList").list().selection(),
                h.object("Dateilist").list().selection()};
    }
    FormHarness h;
};

TEST_F(ItemMenus, ARightClickOffersTheMenuAndChangesNothing) {
    struct Case {
        const char* list;
        std::string item;
        Rows labels;
    };
    // The moves in SetUp may already have recorded details, so the test compares counts instead of
    // expecting none.
    const std::size_t details = h.frontEnd.details.size();
    for (const Case& c :
         {Case{"pathsList", "C:\\DATA\\SUB\\", kPathMenu}, Case{"pathsList", "C:\\", kPathMenu},
          Case{"Dateilist", "README.TXT", kFileMenu}}) {
        SCOPED_TRACE(c.item);
        h.frontEnd.menus.clear();
        const State before = state();
        const long row = rowOf(c.list, c.item);
        h.rightClick(c.list, row);
        // With no choice set, the front end closes the menu unchosen. The false says that the menu
        // came with a pointer position, not by key.
        EXPECT_EQ(h.frontEnd.menus, (std::vector<Menu>{{c.list, row, false, c.labels}}));
        EXPECT_EQ(state(), before);
    }
    EXPECT_TRUE(h.frontEnd.copied.empty());
    EXPECT_EQ(h.frontEnd.details.size(), details);
}

// The drive list's menu holds the places (see places_test).
TEST_F(ItemMenus, NoMenuWhereNoItemLies) {
    h.rightClick("pathsList");  // below the last entry: no item under the pointer
    h.rightClick("Verzeichnis");
    EXPECT_TRUE(h.frontEnd.menus.empty());
}

TEST_F(ItemMenus, OpenOnAPathEntryEndsAsItsDoubleClick) {
    // A second machine serves as the reference: it makes the move by double-click, the first by
    // menu, and the results must agree. Its tree and starting row must stay the same as those in
    // SetUp, or the rows and counts differ for the wrong reason.
    FormHarness clicked;
    clicked.dir.mkdir("c/DATA/SUB");
    clicked.dir.write("c/DATA/README.TXT", "r");
    clicked.dir.write("c/DATA/a b;$(touch x) 'q'.txt", "hostile");
    clicked.setDirsRows({"C:\\DATA\\"});
    clicked.start();
    clicked.doubleClickItem("pathsList", "C:\\DATA\\");
    clicked.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");

    // The label is matched whole, so this does not pick "Open in file manager".
    h.frontEnd.choose = "Open";
    h.rightClick("pathsList", rowOf("pathsList", "C:\\DATA\\SUB\\"));
    // Checked against a literal first, since two forms that both failed to move would also agree
    // with each other.
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\SUB\\");
    EXPECT_EQ(h.value("currPath"), clicked.value("currPath"));
    EXPECT_EQ(h.num(), clicked.num());
    EXPECT_EQ(h.dirsRows(), clicked.dirsRows());
    EXPECT_EQ(h.filesRows(), clicked.filesRows());
    EXPECT_EQ(h.object("Dateilist").list().selection(),
              clicked.object("Dateilist").list().selection());
}

TEST_F(ItemMenus, CopiesGiveTheDosAndTheHostPath) {
    struct Case {
        const char* list;
        std::string item, choice, copied;
    };
    const std::string dataDir = h.cRoot + "/DATA";
    // The host path of a directory keeps its closing slash here, while the file manager is given
    // the same directory without one.
    for (const Case& c : {
             Case{"Dateilist", "README.TXT", "Copy DOS path", "C:\\DATA\\README.TXT"},
             Case{"Dateilist", "README.TXT", "Copy host path", dataDir + "/README.TXT"},
             Case{"pathsList", "C:\\DATA\\SUB\\", "Copy DOS path", "C:\\DATA\\SUB\\"},
             Case{"pathsList", "C:\\DATA\\SUB\\", "Copy host path", dataDir + "/SUB/"},
         }) {
        SCOPED_TRACE(c.choice + " " + c.item);
        h.frontEnd.copied.clear();
        h.frontEnd.choose = c.choice;
        const State before = state();
        h.rightClick(c.list, rowOf(c.list, c.item));
        EXPECT_EQ(h.frontEnd.copied, Rows{c.copied});
        EXPECT_EQ(state(), before);
    }
}

// The menu acts on the file it was opened on, whichever file was selected
// before: Open opens that one, the copies name that one.
TEST_F(ItemMenus, EachEntryActsOnTheFileTheMenuWasOpenedOnNotTheSelectedOne) {
    const std::string hostile = "a b;$(touch x) 'q'.txt";
    struct Case {
        std::string selected, menuOn;
    };
    // Both directions are tried, so a menu that acted on the selected file, or on one fixed row,
    // would fail at least one round.
    for (const Case& c : {Case{"README.TXT", hostile}, Case{hostile, "README.TXT"}}) {
        SCOPED_TRACE("selected " + c.selected + ", menu on " + c.menuOn);
        h.clickItem("Dateilist", c.selected);
        ASSERT_EQ(h.object("Dateilist").list().value(), c.selected);
        const long row = rowOf("Dateilist", c.menuOn);
        const std::string dos = "C:\\DATA\\" + c.menuOn;

        h.frontEnd.copied.clear();
        for (const char* copy : {"Copy DOS path", "Copy host path"}) {
            h.frontEnd.choose = copy;
            h.rightClick("Dateilist", row);
        }
        // Both copies of the round are collected before the check, in the order of the loop above.
        EXPECT_EQ(h.frontEnd.copied, (Rows{dos, h.cRoot + "/DATA/" + c.menuOn}));

        h.launched.clear();
        h.frontEnd.choose = "Open";
        h.rightClick("Dateilist", row);
        using Launched = FormHarness::Launched;
        EXPECT_EQ(
            h.launched,
            (std::vector<Launched>{{h.winDir + "/xdg-open", {h.cRoot + "/DATA/" + c.menuOn}}}));
        // The hint names the file the menu was opened on, although another one was selected
        // before.
        EXPECT_EQ(h.value("Anleitung"), "To start the file " + c.menuOn + " Doubleclick it!");
    }
}

TEST_F(ItemMenus, TheDesktopOpensTheFileOrTheDirectoryAsOneArgument) {
    const std::string hostile = "a b;$(touch x) 'q'.txt";
    h.frontEnd.choose = "Open with default application";
    h.rightClick("Dateilist", rowOf("Dateilist", hostile));
    h.frontEnd.choose = "Open in file manager";
    h.rightClick("pathsList", rowOf("pathsList", "C:\\DATA\\SUB\\"));

    using Launched = FormHarness::Launched;
    const std::string xdgOpen = h.winDir + "/xdg-open";
    // The launches are recorded in the order of the two choices, each with a single argument,
    // blanks and all.
    EXPECT_EQ(h.launched, (std::vector<Launched>{{xdgOpen, {h.cRoot + "/DATA/" + hostile}},
                                                 {xdgOpen, {h.cRoot + "/DATA/SUB"}}}));
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
}

TEST_F(ItemMenus, TheMenuKeyOpensTheMenuOfTheSelectedItem) {
    h.form().setFocus(h.object("Dateilist"));
    // The key has no pointer to go by, so the selected row decides; this makes sure that it is the
    // first one, which the expected menu and path rely on.
    ASSERT_EQ(h.object("Dateilist").list().selection(), 1);
    const std::string first = h.items("Dateilist").front();
    h.frontEnd.choose = "Copy DOS path";
    EXPECT_TRUE(h.form().keyPress(engine::KeyPress{engine::Key::Menu, "", false, 5}));
    EXPECT_EQ(h.frontEnd.menus, (std::vector<Menu>{{"Dateilist", 1, true, kFileMenu}}));
    EXPECT_EQ(h.frontEnd.copied, Rows{"C:\\DATA\\" + first});
}

// Status-line details: a file's size and time, a listed directory's count.
class Details : public ::testing::Test {
protected:
    void SetUp() override {
        h.dir.mkdir("c/DATA/SUB");
        h.dir.mkdir("c/DATA/OTHER");
        // The size is chosen for its rounding: 12345 bytes are 12.3 kB in units of 1000, but would
        // be 12.1 in units of 1024.
        h.dir.write("c/DATA/BIG.DAT", std::string(12345, 'b'));
        h.dir.write("c/DATA/one.txt", "1");
        h.dir.write("c/DATA/SUB/inner.txt", "i");
        setTime(h.cRoot + "/DATA/BIG.DAT", 1798108260);  // 24.12.2026 10:31 UTC
        // Back in time, so that a change later cannot fall in the same tick.
        setTime(h.cRoot + "/DATA", 1000000000);
        h.setDirsRows({"C:\\DATA\\"});
        h.start();
        ASSERT_TRUE(form::bindKeys(*h.trovix).ok());
    }
    // Sets the access and the modification time alike. A failed assertion here leaves this
    // function but not SetUp, which goes on.
    static void setTime(const std::string& path, std::time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // "(none)" means that no detail was ever sent, which the tests must tell apart from an empty
    // one sent to clear the line.
    std::string lastDetail() {
        return h.frontEnd.details.empty() ? "(none)" : h.frontEnd.details.back();
    }
    // The expected 10:31 holds in UTC; another time zone on the test machine would show another
    // hour.
    EnvironmentGuard utc{"TZ", "UTC"};  // before the harness, and gone after it
    FormHarness h;
};

TEST_F(Details, ASelectedFileShowsItsSizeAndTimeByClickAndByKey) {
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    // The order matters below: Down from BIG.DAT has to land on one.txt.
    ASSERT_EQ(h.items("Dateilist"), (Rows{"BIG.DAT", "one.txt"}));
    h.clickItem("Dateilist", "BIG.DAT");
    const std::string big = lastDetail();
    EXPECT_EQ(big.rfind("BIG.DAT  12.3 kB  ", 0), 0u) << big;
    EXPECT_NE(big.find("10:31"), std::string::npos) << big;
    // The time is five characters long, so this says that it ends the line; the date before it is
    // left open.
    EXPECT_EQ(big.find("10:31"), big.size() - 5) << big;

    h.form().setFocus(h.object("Dateilist"));
    h.form().keyPress(engine::KeyPress{engine::Key::Down, "", false, 5});
    EXPECT_EQ(lastDetail().rfind("one.txt  1 byte  ", 0), 0u) << lastDetail();

    // A file gone since the list was built tells nothing.
    std::filesystem::remove(h.cRoot + "/DATA/BIG.DAT");
    h.clickItem("Dateilist", "BIG.DAT");
    EXPECT_EQ(lastDetail(), "");
}

TEST_F(Details, AListedDirectoryShowsItsCountUntilItChanges) {
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");
    h.clickItem("pathsList", "C:\\DATA\\");
    EXPECT_EQ(lastDetail(), "C:\\DATA\\  2 folders, 2 files");
    h.clickItem("pathsList", "C:\\");  // never moved to here
    EXPECT_EQ(lastDetail(), "");

    // A new file moves the directory's time on from the old one given in SetUp, so the count taken
    // earlier no longer holds.
    h.dir.write("c/DATA/new.txt", "n");
    h.clickItem("pathsList", "C:\\DATA\\");
    EXPECT_EQ(lastDetail(), "");

    // The pattern the list was built with is part of the count.
    h.typePattern("*.TXT");
    // Lists the directory anew under the pattern: one.txt and new.txt match whatever their case,
    // BIG.DAT does not, and both folders still count.
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");
    h.clickItem("pathsList", "C:\\DATA\\");
    EXPECT_EQ(lastDetail(), "C:\\DATA\\  2 folders, 2 files matching *.TXT");
}

// The details follow the selection: whatever takes the selected item away
// (a move, a new listing, a press on no item) takes its line away too.
TEST_F(Details, TheDetailsGoWithTheItemTheyDescribe) {
    // Keys go to the object with the focus, so the file list is given it first.
    auto key = [this](engine::Key k) {
        h.form().setFocus(h.object("Dateilist"));
        h.form().keyPress(engine::KeyPress{k, "", false, 5});
    };
    struct Case {
        const char* what;
        const char* list;  // whose item is described
        const char* item;
        std::function<void()> act;
    };
    // Of the two patterns that take BIG.DAT's line away, *.txt drops the file from the list, while
    // *.DAT still matches it and just leaves it unselected.
    const std::vector<Case> cases = {
        {"a move into a subdirectory", "Dateilist", "BIG.DAT",
         [&] { h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\"); }},
        {"a pattern that hides the file", "Dateilist", "BIG.DAT", [&] { h.typePattern("*.txt"); }},
        {"a pattern after which nothing is selected", "Dateilist", "BIG.DAT",
         [&] { h.typePattern("*.DAT"); }},
        {"a press below the last file", "Dateilist", "BIG.DAT", [&] { h.click("Dateilist"); }},
        {"a typed path", "Dateilist", "one.txt",
         [&] { h.form().commitTyped(h.object("currPath"), "C:\\DATA\\OTHER"); }},
        {"Backspace", "Dateilist", "one.txt", [&] { key(engine::Key::Backspace); }},
        {"F5, which lists the directory anew", "Dateilist", "one.txt",
         [&] { key(engine::Key::F5); }},
        {"a move, for a path entry's count", "pathsList", "C:\\DATA\\",
         [&] { h.doubleClickItem("pathsList", "C:\\"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier round may have left a pattern that hides BIG.DAT, so the full listing is
        // restored before the item is clicked.
        h.typePattern("*.*");
        h.trovix->moveTo("C:\\DATA\\");
        if (std::string(c.list) == "pathsList")
            h.trovix->moveTo("C:\\DATA\\SUB\\");  // where C:\DATA\ is an entry
        h.clickItem(c.list, c.item);
        // Without a line to begin with, the empty one expected after the act would prove nothing.
        ASSERT_EQ(lastDetail().rfind(c.item, 0), 0u) << lastDetail();
        c.act();
        EXPECT_EQ(lastDetail(), "");
    }
}

}  // namespace
}  // namespace trovix::testing
