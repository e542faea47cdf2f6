// The desktop's places in the drive list's menu, on a home of the test's
// own with a user-dirs.dirs and a GTK bookmarks file: each is reached as a
// typed path is, one that is gone is shown and never entered, and
// bookmarks are added with Ctrl+D and removed from the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "form/keyboard.h"
#include "host/core/desktop/bookmarks.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;
using engine::Key;
using engine::KeyPress;

// Each test gets a fresh home on drive C, so one that edits the bookmarks or removes directories
// does not disturb the next.
class PlacesMenu : public ::testing::Test {
protected:
    PlacesMenu() {
        home = h.dir.mkdir("c/home/ann");
        h.dir.mkdir("c/home/ann/Dokumente/Briefe");
        h.dir.mkdir("c/home/ann/Downloads");
        h.dir.mkdir("c/home/ann/My Work ");  // a name that ends in a blank
        h.dir.mkdir("c/DATA/SUB");
        h.dir.write("c/DATA/README.TXT", "r");
        h.dir.write("c/home/ann/.config/user-dirs.dirs",
                    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                    "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");  // not made: not offered
        // Each line is a case of its own: no label, so the directory's name is shown; a label; a
        // directory that was not made; an address that is not a local file; and a directory
        // outside the drives. The menu test and the removal test both rely on this order.
        bookmarks = h.dir.write("c/home/ann/.config/gtk-3.0/bookmarks",
                                fileUriOf(home + "/My Work ") + "\n" +                      //
                                    fileUriOf(home + "/Dokumente/Briefe") + " Letters\n" +  //
                                    fileUriOf(home + "/Gone") + " Old project\n" +          //
                                    "sftp://server/srv Server\n" +                          //
                                    fileUriOf(h.dir / "off-drive") + " Outside\n");
        h.dir.mkdir("off-drive");  // a directory, but on no drive
        // The form is pointed at this home and its .config, so the desktop files of whoever runs
        // the tests play no part.
        options.desktop = DesktopFiles{home, home + "/.config"};
        h.setDirsRows({"C:\\DATA\\"});
        h.start(options);
        // A constructor cannot hold GoogleTest's ASSERT macros, which return from the function, so
        // a failed binding is reported with EXPECT and the setup goes on.
        Status keys = form::bindKeys(*h.trovix);
        EXPECT_TRUE(keys.ok()) << keys.error().message();
        h.doubleClickItem("pathsList", "C:\\DATA\\");
    }
    // Earlier menus are dropped first, so an empty result means that this right click opened none.
    // In the labels "-" is a separator, " (off)" marks a disabled entry and " > " leads into a
    // submenu.
    Rows menu() {
        h.frontEnd.menus.clear();
        h.rightClick("drivesList", 1);
        return h.frontEnd.menus.empty() ? Rows{} : h.frontEnd.menus.back().labels;
    }
    // The label has to be set before the click, as the menu is answered while it opens. It is
    // cleared afterwards so that a later call of menu() only looks and chooses nothing.
    void choose(const std::string& label) {
        h.frontEnd.choose = label;
        h.rightClick("drivesList", 1);
        h.frontEnd.choose.clear();
    }
    // The third value of KeyPress is Alt, as the Alt+Home press further down shows, so it stays
    // false here. Shift is set by name, and the result is keyPress's own answer.
    bool ctrl(char letter, bool shift = false) {
        KeyPress k{Key::Control, std::string(1, letter), false, 1};
        k.shift = shift;
        return h.form().keyPress(k);
    }

    FormHarness h;
    form::FormOptions options;
    // Both are host paths; the form shows the same home as C:\home\ann\.
    std::string home, bookmarks;
};

// Four groups are expected: user directories, bookmarks, drives, and the entries that edit
// bookmarks. Musik and the sftp line are absent. The removal entries give label and full path, and
// stay enabled for Old project and Outside, whose places are off.
TEST_F(PlacesMenu, TheDriveListsMenuHoldsThePlacesTheDrivesAndTheBookmarksOwnEntries) {
    const std::string workLabel = "My Work ";
    EXPECT_EQ(menu(), (Rows{"Home", "Dokumente", "Downloads", "-", workLabel, "Letters",
                            "Old project (off)", "Outside (off)", "-", "C:  " + h.cRoot,
                            "W:  " + h.winDir, "-", "Bookmark this directory",
                            "Remove bookmark > " + workLabel + "  " + home + "/My Work ",
                            "Remove bookmark > Letters  " + home + "/Dokumente/Briefe",
                            "Remove bookmark > Old project  " + home + "/Gone",
                            "Remove bookmark > Outside  " + h.dir / "off-drive"}));
    // The menu changes nothing by itself.
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
}

TEST_F(PlacesMenu, APlaceIsReachedAsTheTypedPathIs) {
    // The whole visible state is compared, not just the directory, so a place that arrives with
    // another list, path text or selection fails.
    struct Outcome {
        std::string verzeichnis, currPath;
        Rows dirs, files;
        long pathSelection;
        bool operator==(const Outcome&) const = default;
    };
    auto outcome = [&] {
        return Outcome{h.value("Verzeichnis"), h.value("currPath"), h.dirsRows(), h.filesRows(),
                       h.object("pathsList").list().selection()};
    };
    struct Case {
        std::string label, typed, verzeichnis;
    };
    // The typed forms vary on purpose: host paths with and without a closing slash, and a DOS path
    // for W. The slash after "My Work " keeps its blank from being the last character typed.
    for (const Case& c :
         {Case{"Home", home, "C:\\home\\ann\\"},
          Case{"Dokumente", home + "/Dokumente", "C:\\home\\ann\\Dokumente\\"},
          Case{"Letters", home + "/Dokumente/Briefe/", "C:\\home\\ann\\Dokumente\\Briefe\\"},
          Case{"My Work ", home + "/My Work /", "C:\\home\\ann\\My Work \\"},
          Case{"W:  " + h.winDir, "W:\\", "W:\\"}}) {
        SCOPED_TRACE(c.label);
        h.form().commitTyped(h.object("currPath"), "C:\\");
        choose(c.label);
        EXPECT_EQ(h.value("Verzeichnis"), c.verzeichnis);
        const Outcome chosen = outcome();
        // Going back to the root matters: otherwise the form would still stand where the menu took
        // it, and a typed path that did nothing would pass.
        h.form().commitTyped(h.object("currPath"), "C:\\");
        h.form().commitTyped(h.object("currPath"), c.typed);
        EXPECT_EQ(outcome(), chosen);
    }
    // Alt+Home, from anywhere.
    h.form().commitTyped(h.object("currPath"), "C:\\");
    // The focus is put on another field, so the key has to work away from the path and the drive
    // list.
    h.form().setFocus(h.object("Dateityp"));
    EXPECT_TRUE(h.form().keyPress(KeyPress{Key::Home, "", true, 1}));
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\home\\ann\\");
}

TEST_F(PlacesMenu, APlaceThatIsGoneIsNeverEntered) {
    const std::vector<std::string> before = h.dirsRows();
    const long num = h.num();
    // The two differ: Old project has no directory at all, while Outside has one that no drive
    // holds. Neither may move the form.
    for (const char* gone : {"Old project", "Outside"}) {
        choose(gone);
        EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\") << gone;
    }
    EXPECT_EQ(h.dirsRows(), before);
    EXPECT_EQ(h.num(), num);
    // A user directory that goes is no longer offered; a bookmark's is
    // offered, disabled, once its directory goes.
    std::filesystem::remove_all(home + "/Downloads");
    // Only Briefe goes and Dokumente stays. The form is already running, so the next menu must
    // look at the disk again to get both entries right.
    std::filesystem::remove_all(home + "/Dokumente/Briefe");
    const Rows now = menu();
    EXPECT_EQ(std::count(now.begin(), now.end(), "Downloads"), 0);
    EXPECT_EQ(std::count(now.begin(), now.end(), "Letters (off)"), 1);
}

TEST_F(PlacesMenu, CtrlDBookmarksTheCurrentDirectoryAndTheMenuRemovesIt) {
    // The whole file is kept, so that adding and then removing a bookmark can be shown to restore
    // it byte for byte.
    const std::string original = readFile(bookmarks);
    EXPECT_TRUE(ctrl('D'));
    EXPECT_EQ(h.lastStatus(), "Bookmarked C:\\DATA\\.");
    EXPECT_EQ(readFile(bookmarks), original + fileUriOf(h.cRoot + "/DATA") + "\n");
    // The second press is still taken as a key, but it only reports the bookmark and writes no
    // second line.
    EXPECT_TRUE(ctrl('D'));
    EXPECT_EQ(h.lastStatus(), "C:\\DATA\\ is bookmarked already.");
    EXPECT_EQ(readFile(bookmarks), original + fileUriOf(h.cRoot + "/DATA") + "\n");
    const Rows shown = menu();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "DATA"), 1);

    // Chosen from the menu, as GTK's file chooser would see it.
    h.doubleClickItem("pathsList", "C:\\");
    // The double click before this left C:\DATA\, so being there again can only come from the
    // bookmark.
    choose("DATA");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");

    choose("Remove bookmark > DATA  " + h.cRoot + "/DATA");
    EXPECT_EQ(h.lastStatus(), "Removed the bookmark DATA.");
    EXPECT_EQ(readFile(bookmarks), original);
    // A bookmark can be removed though its directory is gone. The other lines must keep their
    // order and labels, including the sftp one that the menu does not list.
    choose("Remove bookmark > Old project  " + home + "/Gone");
    EXPECT_EQ(readFile(bookmarks), fileUriOf(home + "/My Work ") + "\n" +
                                       fileUriOf(home + "/Dokumente/Briefe") + " Letters\n" +
                                       "sftp://server/srv Server\n" +
                                       fileUriOf(h.dir / "off-drive") + " Outside\n");
}

TEST_F(PlacesMenu, ABookmarksFileMadeByTheFirstBookmark) {
    std::filesystem::remove(bookmarks);
    // With no bookmarks there is nothing to remove, so the submenu shrinks to a single disabled
    // entry at the end.
    EXPECT_EQ(menu().back(), "Remove bookmark (off)");
    EXPECT_TRUE(ctrl('D'));
    // The gtk-3.0 directory is still there, only the file was deleted; the key press makes it
    // again with this one line.
    EXPECT_EQ(readFile(bookmarks), fileUriOf(h.cRoot + "/DATA") + "\n");
}

}  // namespace
}  // namespace trovix::testing
