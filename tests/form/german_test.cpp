// The form under a German locale: Trovix's own texts (the status line, the
// menus, the new folder's dialog, the host's failures) come from the German
// catalogue, while the form's own (its instruction line, its message boxes,
// the Exit control's hint) stay as the form defines them.
#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <filesystem>

#include "form/keyboard.h"
#include "host/core/base/translate.h"
#include "tests/form/harness.h"
#include "tests/support/guards.h"

namespace trovix::testing {
namespace {

using Menu = RecordingFrontEnd::Menu;
using Rows = std::vector<std::string>;
using engine::Key;
using engine::KeyPress;

// The tests switch the process to this locale, start a form on a small directory tree and compare
// whole strings. SetUp chooses the language before the form exists, and TearDown sets the C locale
// again for whatever runs next in the process.
constexpr const char* kGerman = "de_DE.UTF-8";

class German : public ::testing::Test {
protected:
    void SetUp() override {
        // This only probes: newlocale returns null for a locale that is not installed and leaves
        // the process's own locale alone. The failed assertion then keeps the test body from
        // running.
        const locale_t german = ::newlocale(LC_ALL_MASK, kGerman, nullptr);
        ASSERT_NE(german, nullptr)
            << kGerman << " is not installed; scripts/install-deps.sh --test generates it";
        ::freelocale(german);
        ::unsetenv("LANGUAGE");
        ::setenv("LC_ALL", kGerman, 1);
        // LANGUAGE outranks LC_ALL in the choice of a message catalogue, so it is removed and
        // LC_ALL set before the catalogues are selected.
        useCatalogues(TROVIX_TEST_BINARY_DIR "/share/locale");

        h.dir.mkdir("c/DATA/SUB");
        h.dir.mkdir("c/DATA/.git");
        h.dir.write("c/DATA/README.TXT", "r");
        // The row has to be in the table before the form starts, because the double-click at the
        // end of SetUp looks for it in the list.
        h.setDirsRows({"C:\\DATA\\"});
        form::FormOptions options;
        options.viewStateFile = h.dir / "state/view";
        h.start(options);
        // Keys are bound to the form object that start() has just made, so this cannot come
        // earlier, and another start() would need it again.
        Status keys = form::bindKeys(*h.trovix);
        ASSERT_TRUE(keys.ok()) << keys.error().message();
        h.doubleClickItem("pathsList", "C:\\DATA\\");
    }
    // The other tests of this process read English again.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    void typeAndEnter(const std::string& text) {
        engine::Object& field = h.object("currPath");
        h.form().setFocus(field);
        h.form().typing(field, text);
        EXPECT_TRUE(h.form().keyPress(KeyPress{Key::Enter, "", false, 1}));
    }
    // List rows count from 1, so the first item gives 0 + 1 = 1. A missing item records a failure
    // but does not stop the test; the result is then one past the last row.
    long rowOf(const std::string& list, const std::string& item) {
        const Rows items = h.items(list);
        const auto at = std::find(items.begin(), items.end(), item);
        EXPECT_NE(at, items.end()) << item;
        return static_cast<long>(at - items.begin()) + 1;
    }

    // Members are constructed before SetUp runs, so the guard exists before the two variables
    // change. Declared ahead of h, it is also destroyed after it.
    EnvironmentGuard environment{"LANGUAGE", "LC_ALL"};
    FormHarness h;
};

TEST_F(German, StatusLinesAndMenusSpeakGerman) {
    EXPECT_TRUE(h.form().keyPress(KeyPress{Key::Control, "H", false, 1}));
    EXPECT_EQ(h.lastStatus(), "Versteckte Dateien werden angezeigt.");

    // The front end appends each menu it is asked to show, so the order of these two clicks is the
    // order expected below.
    h.rightClick("pathsList", rowOf("pathsList", "C:\\DATA\\SUB\\"));
    h.rightClick("Dateilist", rowOf("Dateilist", "README.TXT"));
    EXPECT_EQ(h.frontEnd.menus,
              (std::vector<Menu>{{"pathsList",
                                  rowOf("pathsList", "C:\\DATA\\SUB\\"),
                                  false,
                                  {"Öffnen", "Im Dateimanager öffnen", "DOS-Pfad kopieren",
                                   "Systempfad kopieren", "-", "Neuer Ordner …"}},
                                 {"Dateilist",
                                  rowOf("Dateilist", "README.TXT"),
                                  false,
                                  {"Öffnen", "Mit Standardanwendung öffnen", "DOS-Pfad kopieren",
                                   "Systempfad kopieren"}}}));

    // A refusal joins the operation, the path and the reason as German
    // places them.
    typeAndEnter("Q:\\DATA");
    // The harness maps only C: and W: here, so a move to Q: is refused for want of a mapping.
    EXPECT_EQ(h.lastStatus(),
              "Fehler beim Wechseln nach Q:\\DATA: Das Laufwerk Q: ist nicht zugeordnet");
    // N_ only marks the operation for translation and passes it on in English, while _ translates
    // the reason at once. The German sentence therefore depends on report() looking up the
    // operation itself.
    h.host->report(Error{N_("Cannot read directory"), "C:\\DATA\\GONE", _("no such drive")});
    EXPECT_EQ(h.lastStatus(),
              "Fehler beim Lesen des Verzeichnisses C:\\DATA\\GONE: Dieses Laufwerk gibt es nicht");
}

TEST_F(German, TheNewFolderDialogAsksInGerman) {
    // The answer is queued before the key press, because the dialog is asked and answered within
    // it. Its slash makes the name one that must be refused.
    h.frontEnd.answers = {"a/b"};
    KeyPress ctrlShiftN{Key::Control, "N", false, 1};
    ctrlShiftN.shift = true;
    EXPECT_TRUE(h.form().keyPress(ctrlShiftN));
    ASSERT_EQ(h.frontEnd.asked.size(), 1u);
    EXPECT_EQ(h.frontEnd.asked[0].title, "Neuer Ordner");
    EXPECT_EQ(h.frontEnd.asked[0].prompt, "Name des neuen Ordners in C:\\DATA\\:");
    EXPECT_EQ(h.frontEnd.asked[0].initial, "Neuer Ordner");
    EXPECT_EQ(h.frontEnd.refusals, Rows{"Der Name eines Ordners darf weder \\ noch / enthalten."});
}

TEST_F(German, TheFormsOwnTextsStayAsTheFormDefinesThem) {
    h.clickItem("Dateilist", "README.TXT");
    EXPECT_EQ(h.value("Anleitung"), "To start the file README.TXT Doubleclick it!");
    // The file disappears from the disk while the list still shows its row, so the double-click
    // finds the item but not the file.
    std::filesystem::remove(h.cRoot + "/DATA/README.TXT");
    h.doubleClickItem("Dateilist", "README.TXT");
    EXPECT_EQ(h.frontEnd.boxes,
              (std::vector<RecordingFrontEnd::Box>{{"Error", "File does not exist"}}));

    engine::Object& exit = h.object("btnExit");
    // The point lies 100 twips inside the control's top left corner; moving there with no button
    // held is enough to show the hint.
    h.form().pointerMove({exit.pageX() + 100, exit.pageY() + 100, {}}, false);
    EXPECT_EQ(h.lastStatus(), "Leave File - Trovix");
}

}  // namespace
}  // namespace trovix::testing
