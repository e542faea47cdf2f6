// The Exit control's pictures and closing, and the OK button's answer.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

// Sends pointer events to a started form and checks which of the Exit box's two pictures shows,
// how often the form has closed and what reaches the status line. The parameterised test plays a
// case step by step and compares the state after each one. The plain tests cover what such a table
// leaves out: the order of events within closing, the hint, and the OK button.
enum class Step { MoveIn, MoveOut, Press, Release };

// State after a step. btnDn is expected to be the opposite of upVisible, and closed is the total
// since the start, not the change made by this step.
struct Expect {
    bool upVisible;
    int closed;
};

struct ExitCase {
    const char* name;
    std::vector<std::pair<Step, Expect>> steps;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitControl : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitControl, FollowsThePressedAndReleasedStates) {
    FormHarness h;
    h.start();
    engine::Object& box = h.object("btnExit");
    const engine::Pointer in{box.pageX() + box.def().w / 2, box.pageY() + box.def().h / 2, {}};
    const engine::Pointer out{box.pageX() - 300, box.pageY() + box.def().h / 2, {}};
    bool held = false;
    engine::Pointer at = out;
    // Starts outside with the button up, so the first MoveIn is a real entry and a case that opens
    // with Press presses beside the box.
    h.form().pointerMove(at, held);
    int step = 0;
    for (const auto& [action, expect] : GetParam().steps) {
        switch (action) {
            case Step::MoveIn: at = in; h.form().pointerMove(at, held); break;
            case Step::MoveOut: at = out; h.form().pointerMove(at, held); break;
            case Step::Press: held = true; h.form().pointerPress(at); break;
            case Step::Release: held = false; h.form().pointerRelease(at); break;
        }
        SCOPED_TRACE("step " + std::to_string(step++));
        EXPECT_EQ(h.object("btnUp").visible(), expect.upVisible);
        EXPECT_EQ(h.object("btnDn").visible(), !expect.upVisible);
        EXPECT_EQ(h.frontEnd.closed, expect.closed);
    }
}

// The picture is down only while a press that began on the box is held over it.
// PressMoveOutBackInRelease therefore goes down, up, down and then closes once, while the drag
// from elsewhere keeps the raised picture and a count of 0.
INSTANTIATE_TEST_SUITE_P(
    States, ExitControl,
    ::testing::Values(
        ExitCase{"PressAndReleaseInside",
                 {{Step::MoveIn, {true, 0}}, {Step::Press, {false, 0}},
                  {Step::Release, {true, 1}}}},
        ExitCase{"PressMoveOutReleaseOutside",
                 {{Step::MoveIn, {true, 0}}, {Step::Press, {false, 0}},
                  {Step::MoveOut, {true, 0}}, {Step::Release, {true, 0}},
                  {Step::MoveIn, {true, 0}}}},
        ExitCase{"PressMoveOutBackInRelease",
                 {{Step::MoveIn, {true, 0}}, {Step::Press, {false, 0}},
                  {Step::MoveOut, {true, 0}}, {Step::MoveIn, {false, 0}},
                  {Step::Release, {true, 1}}}},
        ExitCase{"DragFromElsewhereCrossesTheBox",
                 {{Step::Press, {true, 0}}, {Step::MoveIn, {true, 0}},
                  {Step::MoveOut, {true, 0}}, {Step::Release, {true, 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitControl, ReleasedPictureReturnsBeforeTheFormCloses) {
    FormHarness h;
    h.start();
    bool upWhenClosing = false;
    // Looks at the picture during the close, because afterwards it would be the same whichever
    // came first.
    h.frontEnd.onClose = [&] { upWhenClosing = h.object("btnUp").visible(); };
    h.click("btnExit");
    EXPECT_EQ(h.frontEnd.closed, 1);
    EXPECT_TRUE(upWhenClosing);
}

TEST(ExitControl, EveryEntryWritesTheHintAndLeavingKeepsIt) {
    FormHarness h;
    h.start();
    engine::Object& box = h.object("btnExit");
    const engine::Pointer in{box.pageX() + 100, box.pageY() + 100, {}};
    const engine::Pointer out{box.pageX() - 300, box.pageY() + 100, {}};
    for (bool held : {false, true}) {
        h.form().pointerMove(out, held);
        // Cleared after the move out, so the one line expected below comes from this round's
        // entry; a second line on leaving would fail.
        h.frontEnd.statusLines.clear();
        h.form().pointerMove(in, held);
        h.form().pointerMove(out, held);
        ASSERT_EQ(h.frontEnd.statusLines, std::vector<std::string>{"Leave File - Trovix"});
        EXPECT_EQ(h.form().statusText(), "Leave File - Trovix");
    }
}

TEST(OkButton, HandsBackTheCurrentDirectoryAndStaysOpen) {
    FormHarness h;
    h.dir.mkdir("c/DATA");
    h.setDirsRows({"C:\\DATA\\"});
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.clickItem("pathsList", "C:\\");  // shows C:\ but does not move there
    h.click("#Schalter3");
    EXPECT_EQ(h.frontEnd.returned, std::vector<std::string>{"C:\\DATA\\"});
    EXPECT_EQ(h.frontEnd.closed, 0);
}

}  // namespace
}  // namespace trovix::testing
