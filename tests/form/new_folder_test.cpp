// A new folder made from the keyboard or the path list's menu: the dialog
// asks with "New Folder" filled in, refuses a name that cannot be made with
// its reason and makes nothing, and once made the folder is selected in the
// path list while Verzeichnis, the pattern and the file list stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "form/keyboard.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;
using Asked = RecordingFrontEnd::Asked;
using engine::Key;
using engine::KeyPress;

class NewFolder : public ::testing::Test {
protected:
    NewFolder() {
        h.dir.mkdir("c/DATA/SUB");
        h.dir.write("c/DATA/README.TXT", "r");
        h.dir.write("c/DATA/notes.doc", "n");
        h.dir.write("c/DATA/zeta.txt", "z");
        h.setDirsRows({"C:\\DATA\\"});
        h.start();
        Status keys = form::bindKeys(*h.trovix);
        EXPECT_TRUE(keys.ok()) << keys.error().message();
        h.doubleClickItem("pathsList", "C:\\DATA\\");
        h.typePattern("*.txt");
        h.clickItem("Dateilist", "zeta.txt");
    }
    bool ctrlShiftN() {
        KeyPress k{Key::Control, "N", false, 1};
        k.shift = true;
        return h.form().keyPress(k);
    }
    // What making a folder leaves alone.
    struct Kept {
        std::string verzeichnis, pattern;
        Rows files, fileItems;
        long fileSelection, num;
        bool operator==(const Kept&) const = default;
    };
    Kept kept() {
        return {h.value("Verzeichnis"),
                h.value("Dateityp"),
                h.filesRows(),
                h.items("Dateilist"),
                h.object("Dateilist").list().selection(),
                h.num()};
    }
    long entries() {
        return std::distance(std::filesystem::directory_iterator(h.cRoot + "/DATA"),
                             std::filesystem::directory_iterator());
    }
    FormHarness h;
};

TEST_F(NewFolder, CtrlShiftNAsksMakesItAndSelectsItInThePathList) {
    const Kept before = kept();
    h.frontEnd.answers = {"New Folder"};
    EXPECT_TRUE(ctrlShiftN());
    EXPECT_EQ(h.frontEnd.asked,
              (std::vector<Asked>{
                  {"New folder", "Name of the new folder in C:\\DATA\\:", "New Folder"}}));
    EXPECT_TRUE(std::filesystem::is_directory(h.cRoot + "/DATA/New Folder"));
    const Rows paths = h.items("pathsList");
    const auto at = std::find(paths.begin(), paths.end(), "C:\\DATA\\New Folder\\");
    ASSERT_NE(at, paths.end());
    EXPECT_EQ(h.object("pathsList").list().selection(), at - paths.begin() + 1);
    EXPECT_EQ(h.value("currPath"), "C:\\DATA\\New Folder\\");
    EXPECT_EQ(h.dirsRows(), paths);
    EXPECT_EQ(kept(), before);
    EXPECT_EQ(h.lastStatus(), "Made the folder C:\\DATA\\New Folder\\.");
}

TEST_F(NewFolder, ANameThatCannotBeMadeIsRefusedWithItsReasonAndNothingIsMade) {
    const Kept before = kept();
    const Rows paths = h.items("pathsList");
    const long made = entries();
    h.frontEnd.answers = {"", "  ", "a/b", "a\\b", "..", "SUB", "README.TXT"};
    EXPECT_TRUE(ctrlShiftN());
    EXPECT_EQ(h.frontEnd.refusals,
              (Rows{"A new folder needs a name.", "A new folder needs a name.",
                    "A folder's name cannot hold \\ or /.", "A folder's name cannot hold \\ or /.",
                    "\".\" and \"..\" name folders that are there already.",
                    "There is already a file or folder named SUB here.",
                    "There is already a file or folder named README.TXT here."}));
    // The dialog was cancelled after the last refusal: nothing changed.
    EXPECT_EQ(entries(), made);
    EXPECT_EQ(h.items("pathsList"), paths);
    EXPECT_EQ(kept(), before);

    // A name corrected after a refusal is made.
    h.frontEnd.answers = {"SUB", "SUB 2"};
    EXPECT_TRUE(ctrlShiftN());
    EXPECT_TRUE(std::filesystem::is_directory(h.cRoot + "/DATA/SUB 2"));
    EXPECT_EQ(h.value("currPath"), "C:\\DATA\\SUB 2\\");
    EXPECT_EQ(entries(), made + 1);
    EXPECT_EQ(kept(), before);
}

TEST_F(NewFolder, ThePathListsMenuMakesOneTooFromAnyEntry) {
    const Kept before = kept();
    h.frontEnd.answers = {"From the menu"};
    h.frontEnd.choose = "New folder…";
    const Rows paths = h.items("pathsList");
    const long sub = std::find(paths.begin(), paths.end(), "C:\\DATA\\SUB\\") - paths.begin() + 1;
    h.rightClick("pathsList", sub);
    EXPECT_TRUE(std::filesystem::is_directory(h.cRoot + "/DATA/From the menu"));
    EXPECT_FALSE(std::filesystem::exists(h.cRoot + "/DATA/SUB/From the menu"));
    EXPECT_EQ(h.value("currPath"), "C:\\DATA\\From the menu\\");
    EXPECT_EQ(kept(), before);
}

TEST_F(NewFolder, ANewHiddenFolderIsMadeAndSaysWhyItIsNotListed) {
    h.frontEnd.answers = {".cache"};
    EXPECT_TRUE(ctrlShiftN());
    EXPECT_TRUE(std::filesystem::is_directory(h.cRoot + "/DATA/.cache"));
    EXPECT_EQ(h.lastStatus(),
              "Made the folder C:\\DATA\\.cache\\. It is hidden, as its name begins with a dot; "
              "Ctrl+H shows hidden files.");
}

// Before the first move the file list is empty; making a folder then lists
// the path list for Verzeichnis and leaves the file list empty.
TEST(NewFolderAtStart, TheFileListStaysEmpty) {
    FormHarness h;
    h.dir.mkdir("c/WORK/old");
    h.start();
    ASSERT_TRUE(form::bindKeys(*h.trovix).ok());
    ASSERT_EQ(h.num(), 0);
    ASSERT_TRUE(h.filesRows().empty());
    const std::string here = h.value("Verzeichnis");
    h.frontEnd.answers = {"fresh"};
    KeyPress k{Key::Control, "N", false, 1};
    k.shift = true;
    EXPECT_TRUE(h.form().keyPress(k));
    EXPECT_EQ(h.value("Verzeichnis"), here);
    EXPECT_EQ(h.value("currPath"), here + "fresh\\");
    EXPECT_TRUE(h.filesRows().empty());
    EXPECT_TRUE(h.items("Dateilist").empty());
    EXPECT_EQ(h.num(), 0);
}

}  // namespace
}  // namespace trovix::testing
