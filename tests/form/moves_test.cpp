// The one rule of every move: whatever asks for it, a move never enters a
// directory that does not exist, and nothing naming one, or holding a NUL,
// reaches the directory table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "form/keyboard.h"
#include "form/methods.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;
using engine::Key;
using engine::KeyPress;

// Everything a move leaves behind.
struct Outcome {
    long num;
    std::string verzeichnis, currPath;
    Rows dirs, files, paths, dateien;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "Num " << o.num << ", Verzeichnis " << o.verzeichnis << ", currPath " << o.currPath
        << ", " << o.dirs.size() << " dirs rows, " << o.files.size() << " files rows";
}

// C:\DATA\ with SUB\DEEP and a file, shown; SUB then removed behind the
// form's back, so that the path list still offers it.
class GoneEntry : public ::testing::Test {
public:
    GoneEntry() : h("WORK") {
        h.dir.mkdir("c/DATA/SUB/DEEP");
        h.dir.mkdir("c/DATA/KEEP");
        h.dir.write("c/DATA/a.txt", "a");
        h.setDirsRows({"C:\\DATA\\"});
        h.start();
        EXPECT_TRUE(form::bindKeys(*h.trovix).ok());
        h.doubleClickItem("pathsList", "C:\\DATA\\");
    }
    Outcome outcome() {
        return {h.num(),       h.value("Verzeichnis"), h.value("currPath"), h.dirsRows(),
                h.filesRows(), h.items("pathsList"),   h.items("Dateilist")};
    }
    bool press(Key key, bool alt = false) { return h.form().keyPress(KeyPress{key, "", alt, 5}); }
    void typeAndEnter(const std::string& text) {
        engine::Object& field = h.object("currPath");
        h.form().setFocus(field);
        h.form().typing(field, text);
        press(Key::Enter);
    }
    // Every row of DIRS.DB names a directory that exists, and none holds a NUL.
    void expectOnlyDirectoriesThatExist() {
        for (const std::string& row : h.dirsRows()) {
            EXPECT_EQ(row.find('\0'), std::string::npos) << row;
            EXPECT_TRUE(h.host->isDir(row)) << row;
        }
    }

    FormHarness h;
};

struct Route {
    const char* name;
    std::function<void(GoneEntry&)> go;     // asks for C:\DATA\SUB\ its way
    std::string named = "C:\\DATA\\SUB\\";  // by the message; HOST: the drive's host directory
    bool clicks = false;                    // its first click shows the entry as the chosen path
};
void PrintTo(const Route& r, std::ostream* os) {
    *os << r.name;
}

class EveryRoute : public GoneEntry, public ::testing::WithParamInterface<Route> {};

TEST_P(EveryRoute, ToADirectoryThatIsGoneChangesNothingAndSaysWhy) {
    std::filesystem::remove_all(h.cRoot + "/DATA/SUB");
    ASSERT_EQ(h.items("pathsList"), (Rows{"C:\\", "C:\\DATA\\KEEP\\", "C:\\DATA\\SUB\\"}));
    const Outcome before = outcome();
    h.frontEnd.statusLines.clear();

    const Route& route = GetParam();
    route.go(*this);

    Outcome want = before;
    if (route.clicks)
        want.currPath = "C:\\DATA\\SUB\\";
    EXPECT_EQ(outcome(), want);
    std::string named = route.named;
    if (named.rfind("HOST", 0) == 0)
        named = h.cRoot + named.substr(4);
    EXPECT_EQ(h.lastStatus(), "Cannot go to " + named + ": it does not exist");
}

INSTANTIATE_TEST_SUITE_P(
    , EveryRoute,
    ::testing::Values(
        Route{"DoubleClick",
              [](GoneEntry& t) { t.h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\"); },
              "C:\\DATA\\SUB\\", true},
        Route{"EnterOnTheEntry",
              [](GoneEntry& t) {
                  FormHarness& h = t.h;
                  h.form().setFocus(h.object("pathsList"));
                  h.object("pathsList").list().setSelection(3);
                  t.press(Key::Enter);
              }},
        Route{"MenuOpen",
              [](GoneEntry& t) {
                  FormHarness& h = t.h;
                  h.frontEnd.choose = "Open";
                  h.rightClick("pathsList", 3);
              },
              // Open on an entry not selected is its double-click, first click and all.
              "C:\\DATA\\SUB\\", true},
        Route{"TypedPath", [](GoneEntry& t) { t.typeAndEnter("C:\\DATA\\SUB\\"); }},
        Route{"TypedHostPath", [](GoneEntry& t) { t.typeAndEnter(t.h.cRoot + "/DATA/SUB"); },
              "HOST/DATA/SUB"},
        Route{"MoveTo", [](GoneEntry& t) { t.h.trovix->moveTo("C:\\DATA\\SUB\\"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// One level up from a directory whose parent went with it.
TEST_F(GoneEntry, OneLevelUpToAParentThatIsGoneChangesNothingAndSaysWhy) {
    h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\DEEP\\");
    std::filesystem::remove_all(h.cRoot + "/DATA/SUB");
    const Outcome before = outcome();
    for (const auto& [key, alt] : {std::pair{Key::Backspace, false}, std::pair{Key::Up, true}}) {
        h.frontEnd.statusLines.clear();
        h.form().setFocus(h.object("pathsList"));
        press(key, alt);
        EXPECT_EQ(outcome(), before);
        EXPECT_EQ(h.lastStatus(), "Cannot go to C:\\DATA\\SUB\\: it does not exist");
    }
}

// A path holding a NUL names no directory, whatever stands before the NUL:
// pasted into the chosen path, or handed to a move by other means.
TEST_F(GoneEntry, APathHoldingANulIsRefusedAndNeverStored) {
    h.doubleClickItem("pathsList", "C:\\DATA\\KEEP\\");
    const Outcome before = outcome();
    const std::string nul(1, '\0');
    const std::string sign = "\xe2\x90\x80";  // how the line shows a NUL
    struct Case {
        std::string typed;
        std::string told;
    };
    const std::vector<Case> typed = {
        {h.cRoot + "/DATA" + nul + "/more",
         "Cannot go to " + h.cRoot + "/DATA" + sign + "/more: it holds a NUL character"},
        {"C:\\DATA" + nul + "\\KEEP",
         "Cannot go to C:\\DATA" + sign + "\\KEEP: it holds a NUL character"},
        {"KEEP" + nul, "Cannot go to KEEP" + sign + ": it holds a NUL character"},
    };
    for (const Case& c : typed) {
        h.frontEnd.statusLines.clear();
        typeAndEnter(c.typed);
        EXPECT_EQ(outcome(), before);
        EXPECT_EQ(h.lastStatus(), c.told);
        EXPECT_EQ(h.object("currPath").typedText(), c.typed);  // kept to be mended
        EXPECT_TRUE(press(Key::Escape));
    }
    h.frontEnd.statusLines.clear();
    h.trovix->moveTo("C:\\DATA" + nul + "\\KEEP\\");
    EXPECT_EQ(outcome(), before);
    EXPECT_EQ(h.lastStatus(),
              "Cannot go to C:\\DATA" + sign + "\\KEEP\\: it holds a NUL character");
    expectOnlyDirectoriesThatExist();

    // And the next start shows nothing that names it.
    h.start();
    expectOnlyDirectoriesThatExist();
}

}  // namespace
}  // namespace trovix::testing
