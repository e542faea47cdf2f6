// The form worked with the keyboard alone, through the engine: every move
// a mouse makes, made with keys, and the form's methods doing the rest.
#include <gtest/gtest.h>
#include <unistd.h>

#include "form/keyboard.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;
using engine::Key;
using engine::KeyPress;

class KeyboardRoad : public ::testing::Test {
protected:
    KeyboardRoad() : h("WORK") {
        h.dir.mkdir("c/WORK/Alpha");
        h.dir.mkdir("c/WORK/beta");
        h.dir.mkdir("c/DATA/SUB");
        h.dir.mkdir("c/bin");
        h.dir.write("c/DATA/README.TXT", "r");
        h.dir.write("c/DATA/notes.doc", "n");
        h.dir.write("win/START.TXT", "s");
        h.start();
        Status keys = form::bindKeys(*h.trovix);
        EXPECT_TRUE(keys.ok()) << keys.error().message();
        // Each key is a second after the one before: no typed prefix grows.
        h.form().setClock([this] { return now += std::chrono::seconds(2); });
    }
    bool press(Key key) { return h.form().keyPress(KeyPress{key, "", false, 5}); }
    bool type(const std::string& text) {
        return h.form().keyPress(KeyPress{Key::Text, text, false, 5});
    }
    bool alt(char letter) { return h.form().keyPress(KeyPress{Key::Text, {letter}, true, 5}); }
    std::string focus() { return h.form().focus() ? h.form().focus()->name() : "none"; }

    FormHarness h;
    std::chrono::steady_clock::time_point now{};
};

TEST_F(KeyboardRoad, EveryTaskOfTheMouseIsDoneWithKeys) {
    EXPECT_EQ(focus(), "pathsList");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\");

    // Moving onto a path entry is its single click: the chosen path only.
    ASSERT_EQ(h.items("pathsList"), (Rows{"C:\\", "C:\\WORK\\Alpha\\", "C:\\WORK\\beta\\"}));
    press(Key::End);
    EXPECT_EQ(h.value("currPath"), "C:\\WORK\\beta\\");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\");
    press(Key::Home);
    EXPECT_EQ(h.value("currPath"), "C:\\");
    EXPECT_EQ(h.num(), 0);

    // Enter is its double-click: into C:\, then "d" and Enter into DATA.
    press(Key::Enter);
    EXPECT_EQ(h.num(), 1);
    EXPECT_EQ(h.items("pathsList"), (Rows{"C:\\bin\\", "C:\\DATA\\", "C:\\WORK\\"}));
    type("d");
    EXPECT_EQ(h.value("currPath"), "C:\\DATA\\");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\");
    press(Key::Enter);
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_EQ(h.items("Dateilist"), (Rows{"notes.doc", "README.TXT"}));

    // A file is clicked by moving onto it.
    press(Key::Tab);
    EXPECT_EQ(focus(), "Dateilist");
    type("r");
    EXPECT_EQ(h.object("Dateilist").list().selection(), 2);
    EXPECT_EQ(h.value("Anleitung"), "To start the file README.TXT Doubleclick it!");

    // The chosen path and then the pattern field take what is typed; their
    // keys are their own.
    press(Key::Tab);
    EXPECT_EQ(focus(), "currPath");
    EXPECT_FALSE(type("x"));
    press(Key::Tab);
    EXPECT_EQ(focus(), "Dateityp");
    EXPECT_FALSE(type("x"));
    h.typePattern("*.TXT");
    EXPECT_EQ(h.items("Dateilist"), Rows{"README.TXT"});

    // A drive: Tab round to the drive list, its letter, Enter.
    press(Key::Tab);
    EXPECT_EQ(focus(), "drivesList");
    type("w");
    press(Key::Enter);
    EXPECT_EQ(h.value("Verzeichnis"), "W:\\");
    EXPECT_EQ(h.items("Dateilist"), Rows{"START.TXT"});

    // OK hands back the current directory, as a press on it does.
    alt('o');
    EXPECT_EQ(h.frontEnd.returned, Rows{"W:\\"});
    EXPECT_EQ(h.frontEnd.closed, 0);
    // Escape presses the Exit control: its pictures as after a release,
    // and the form closed through ThisForm.
    EXPECT_TRUE(press(Key::Escape));
    EXPECT_EQ(h.frontEnd.closed, 1);
    EXPECT_TRUE(h.object("btnUp").visible());
    EXPECT_FALSE(h.object("btnDn").visible());
    EXPECT_EQ(h.frontEnd.statusLines.back(), "Leave File - Trovix");
}

TEST_F(KeyboardRoad, F5ShowsWhatChangedOnDiskInBothLists) {
    type("c");
    press(Key::Enter);  // to C:\ .
    type("d");
    press(Key::Enter);  // to C:\DATA\ .
    ASSERT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    const long num = h.num();
    h.dir.mkdir("c/DATA/NEW");
    h.dir.write("c/DATA/added.txt", "a");
    ::rmdir((h.cRoot + "/DATA/SUB").c_str());

    EXPECT_TRUE(press(Key::F5));
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_EQ(h.value("currPath"), "C:\\DATA\\");
    EXPECT_EQ(h.dirsRows(), (Rows{"C:\\", "C:\\DATA\\NEW\\"}));
    EXPECT_EQ(h.items("Dateilist"), (Rows{"added.txt", "notes.doc", "README.TXT"}));
    EXPECT_EQ(h.num(), num + 1);  // as one more double-click
}

TEST_F(KeyboardRoad, EnterOnADriveLeavesTheFileListUnselectedAsADoubleClickDoes) {
    h.dir.write("c/top.txt", "t");
    h.dir.write("c/zz.txt", "z");
    press(Key::Backtab);
    ASSERT_EQ(focus(), "drivesList");
    type("c");
    press(Key::Enter);
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\");
    EXPECT_EQ(h.items("Dateilist"), (Rows{"top.txt", "zz.txt"}));
    EXPECT_EQ(h.object("Dateilist").list().selection(), 0);
    EXPECT_EQ(h.value("Anleitung"), "");
    // Down then selects the first file, and clicks it.
    press(Key::Tab);
    press(Key::Tab);
    ASSERT_EQ(focus(), "Dateilist");
    press(Key::Down);
    EXPECT_EQ(h.object("Dateilist").list().selection(), 1);
    EXPECT_EQ(h.value("Anleitung"), "To start the file top.txt Doubleclick it!");
}

}  // namespace
}  // namespace trovix::testing
