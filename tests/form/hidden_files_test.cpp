// Ctrl+H shows and hides names beginning with a dot in both lists at once,
// remembers the choice for the next start, and never leaves the form in a
// directory the user cannot see; Ctrl+L goes to the chosen path.
#include <gtest/gtest.h>

#include <algorithm>

#include "form/keyboard.h"
#include "host/core/system/view_state.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;
using engine::Key;
using engine::KeyPress;

bool holds(const Rows& rows, const std::string& item) {
    return std::find(rows.begin(), rows.end(), item) != rows.end();
}

class HiddenFiles : public ::testing::Test {
protected:
    HiddenFiles() {
        h.dir.mkdir("c/DATA/.git/objects");
        h.dir.mkdir("c/DATA/SUB");
        h.dir.write("c/DATA/.profile", "p");
        h.dir.write("c/DATA/README.TXT", "r");
        h.dir.write("c/DATA/zeta.txt", "z");
        stateFile = viewStatePath(h.dir / "state");
        options.viewStateFile = stateFile;
        h.setDirsRows({"C:\\DATA\\"});
        start();
        h.doubleClickItem("pathsList", "C:\\DATA\\");
    }
    // A start of a new process: the host's choice is the settings' again.
    void start(bool settingsShowHidden = false) {
        h.host->setShowHidden(settingsShowHidden);
        h.start(options);
        Status keys = form::bindKeys(*h.trovix);
        EXPECT_TRUE(keys.ok()) << keys.error().message();
    }
    bool ctrl(char letter) { return h.form().keyPress(KeyPress{Key::Control, {letter}, false, 1}); }
    bool shown() {
        return holds(h.items("pathsList"), "C:\\DATA\\.git\\") &&
               holds(h.items("Dateilist"), ".profile");
    }
    bool hidden() {
        return !holds(h.items("pathsList"), "C:\\DATA\\.git\\") &&
               !holds(h.items("Dateilist"), ".profile");
    }
    FormHarness h;
    form::FormOptions options;
    std::string stateFile;
};

TEST_F(HiddenFiles, CtrlHShowsAndHidesThemInBothListsAndSaysWhich) {
    ASSERT_TRUE(hidden());
    h.clickItem("Dateilist", "zeta.txt");
    EXPECT_TRUE(ctrl('H'));
    EXPECT_TRUE(shown());
    EXPECT_EQ(h.lastStatus(), "Hidden files are shown.");
    EXPECT_EQ(h.dirsRows(), h.items("pathsList"));
    EXPECT_EQ(h.filesRows(), h.items("Dateilist"));
    // The place in the lists is kept.
    EXPECT_EQ(h.object("Dateilist").list().value(), "zeta.txt");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_TRUE(ctrl('H'));
    EXPECT_TRUE(hidden());
    EXPECT_EQ(h.lastStatus(), "Hidden files are hidden.");
    EXPECT_EQ(h.object("Dateilist").list().value(), "zeta.txt");
    // Held, it turns them once.
    KeyPress held{Key::Control, "H", false, 1};
    held.autoRepeat = true;
    EXPECT_TRUE(ctrl('H'));
    EXPECT_TRUE(h.form().keyPress(held));
    EXPECT_TRUE(h.form().keyPress(held));
    EXPECT_TRUE(shown());
}

TEST_F(HiddenFiles, TheChoiceIsRememberedAcrossStarts) {
    EXPECT_EQ(rememberedShowHidden(stateFile), std::nullopt);
    EXPECT_TRUE(ctrl('H'));
    EXPECT_EQ(rememberedShowHidden(stateFile), true);
    start();  // the settings say hidden; the remembered choice wins
    h.trovix->moveTo("C:\\DATA\\");
    EXPECT_TRUE(shown());
    EXPECT_TRUE(ctrl('H'));
    EXPECT_EQ(rememberedShowHidden(stateFile), false);
    start(true);
    h.trovix->moveTo("C:\\DATA\\");
    EXPECT_TRUE(hidden());
}

TEST_F(HiddenFiles, AFirstStartTakesTheSettingsDefault) {
    start(true);
    h.trovix->moveTo("C:\\DATA\\");
    EXPECT_TRUE(shown());
    EXPECT_EQ(rememberedShowHidden(stateFile), std::nullopt);
}

// With hidden files hidden, neither the lists nor OK show a directory that
// lies in a hidden one: hiding them there moves out, to the nearest
// directory in sight, and says so.
TEST_F(HiddenFiles, HidingThemInsideAHiddenDirectoryMovesOutOfIt) {
    EXPECT_TRUE(ctrl('H'));
    h.doubleClickItem("pathsList", "C:\\DATA\\.git\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\.git\\objects\\");
    EXPECT_TRUE(ctrl('H'));
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_TRUE(hidden());
    EXPECT_EQ(h.lastStatus(),
              "Hidden files are hidden. C:\\DATA\\.git\\objects\\ lies in a hidden directory; "
              "Trovix moved to C:\\DATA\\.");
    h.click("#Schalter3");
    EXPECT_EQ(h.frontEnd.returned, Rows{"C:\\DATA\\"});
}

TEST_F(HiddenFiles, AChoiceThatCannotBeRememberedSaysSo) {
    h.dir.write("state", "a file where the directory should be");
    EXPECT_TRUE(ctrl('H'));
    EXPECT_TRUE(shown());
    EXPECT_EQ(h.lastStatus().rfind("Hidden files are shown. The choice cannot be remembered for "
                                   "the next start: ",
                                   0),
              0u)
        << h.lastStatus();
}

TEST_F(HiddenFiles, CtrlLPutsTheFocusInTheChosenPathWithItsTextSelected) {
    h.form().setFocus(h.object("Dateilist"));
    EXPECT_TRUE(ctrl('L'));
    EXPECT_EQ(h.form().focus(), &h.object("currPath"));
    EXPECT_EQ(h.frontEnd.textSelected, Rows{"currPath"});
    // Typed text there is what gets selected; nothing is committed.
    h.form().typing(h.object("currPath"), "C:\\DA");
    EXPECT_TRUE(ctrl('L'));
    EXPECT_EQ(h.frontEnd.textSelected, (Rows{"currPath", "currPath"}));
    EXPECT_EQ(h.object("currPath").typedText(), "C:\\DA");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
}

}  // namespace
}  // namespace trovix::testing
