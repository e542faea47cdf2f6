// The Exit control, the engine's hardest user of mouse routing: a box whose
// two pictures make it look and act like a push button, driven by scripts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

#include "tests/engine/engine_fixture.h"

namespace trovix::engine::testing {
namespace {

// Plays scripts of pointer acts on btnExit and checks after each step what its methods logged and
// which picture shows. The methods bound in SetUp share toggleOk_: mouseDown arms it and swaps the
// pictures, crossing the edge with the button held swaps them again, and mouseUp swaps and pushes
// only over the box, then disarms. The push closes the form through thisForm_. One test body runs
// the whole table, so a new case needs only a new entry.
enum class Act { Move, Drag, Press, Release, Leave, LeaveHeld };

struct Step {
    Act act;
    // Not used by Leave and LeaveHeld, which carry no position; the tables fill it in all the
    // same.
    Pointer at;
    std::vector<std::string> events;  // what the box's methods saw
    const char* look;                 // the picture shown afterwards
};

struct Script {
    const char* name;
    std::vector<Step> steps;
    // Whether the script must end with the form closed, that is, whether it gets as far as a push.
    bool closes;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Script& c, std::ostream* os) { *os << c.name; }

// Move and Drag make the same call, as do Leave and LeaveHeld; the flag says whether the left
// button is held.
void perform(Form& form, const Step& s) {
    switch (s.act) {
        case Act::Move:
            form.pointerMove(s.at, false);
            break;
        case Act::Drag:
            form.pointerMove(s.at, true);
            break;
        case Act::Press:
            form.pointerPress(s.at);
            break;
        case Act::Release:
            form.pointerRelease(s.at);
            break;
        case Act::Leave:
            form.pointerLeave(false);
            break;
        case Act::LeaveHeld:
            form.pointerLeave(true);
            break;
    }
}

class ExitControlTest : public EngineTest, public ::testing::WithParamInterface<Script> {
protected:
    void SetUp() override {
        // Each method notes what it saw: " L" the left button held, " over"
        // the pointer over the box.
        auto note = [this](const std::string& what, EventInfo& e) {
            // A press on the box gives "down L over". A release there gives "up over", because the
            // button no longer counts as held when mouseUp runs.
            log_.push_back(what + (e.isLeftDown() ? " L" : "") +
                           (e.target().hasMouse() ? " over" : ""));
        };
        // note is a local of SetUp, while the methods run long after it has returned, so those
        // that use it hold a copy through [=, this].
        bindOk({
            {"#Formular1", "open",
             [this](EventInfo& e) {
                 // The form's open is also called as a prefilter for the objects below it; only
                 // its own call attaches the handle.
                 if (!e.isPreFilter())
                     thisForm_.attach(*form_, "Trovix");
             }},
            {"btnExit", "open",
             [this](EventInfo&) {
                 up_.setVisible(true);
                 dn_.setVisible(false);
                 toggleOk_ = false;
             }},
            {"btnExit", "mouseDown",
             [=, this](EventInfo& e) {
                 note("down", e);
                 // Set before toggle, which does nothing while the flag is false.
                 toggleOk_ = true;
                 toggle();
             }},
            {"btnExit", "mouseUp",
             [=, this](EventInfo& e) {
                 note("up", e);
                 // Over the box the picture is still the pressed one, so it is swapped back before
                 // the push, which therefore logs "showing up". Released outside, the earlier exit
                 // has already swapped it, and there is no push.
                 if (e.target().hasMouse()) {
                     toggle();
                     e.target().pushButton();
                 }
                 // Last, because the toggle above still needs the flag. From here until the next
                 // mouseDown, a held button crossing the box changes no picture.
                 toggleOk_ = false;
             }},
            {"btnExit", "mouseEnter",
             [=, this](EventInfo& e) {
                 note("enter", e);
                 // A button held since a press elsewhere also gets here, but toggleOk_ is then
                 // false and the picture stays.
                 if (e.isLeftDown())
                     toggle();
                 form_->message("Leave File - Trovix");
             }},
            {"btnExit", "mouseExit",
             [=, this](EventInfo& e) {
                 note("exit", e);
                 if (e.isLeftDown())
                     toggle();
             }},
            {"btnExit", "pushButton",
             [this](EventInfo&) {
                 log_.push_back(std::string("push, showing ") + look());
                 thisForm_.close();
             }},
            logged("btnExit", "mouseClick"),
        });
        // Both pictures now show, so look() gives "both or neither" until the box's open method
        // has run. Without this the first check of the test would hold even if open never ran, as
        // the form starts with btnDn hidden.
        dn_.setVisible(true);  // open must put the box in its released look
        form_->open();
    }

    // Flips both pictures, which keeps them opposite only if they were opposite before; open sees
    // to that.
    void toggle() {
        if (!toggleOk_)
            return;
        up_.setVisible(!up_.visible());
        dn_.setVisible(!dn_.visible());
    }
    std::string look() const {
        // Equal visibility is a state no step expects, so it fails the comparison with "up" or
        // "down".
        if (up_.visible() == dn_.visible())
            return "both or neither";
        return up_.visible() ? "up" : "down";
    }

    // The base constructor has already loaded form_, so the member initialisers may look objects
    // up in it.
    Object& up_ = form_->object("btnUp");
    Object& dn_ = form_->object("btnDn");
    bool toggleOk_ = false;
    FormHandle thisForm_;
};

TEST_P(ExitControlTest, Script) {
    ASSERT_EQ(look(), "up");
    long entries = 0;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        log_.clear();
        perform(*form_, step);
        // Compares the whole list in order, so an event that the step does not name fails it too,
        // such as a mouseClick after the push.
        EXPECT_EQ(log_, step.events);
        EXPECT_EQ(look(), step.look);
        // Counts the entries the script expects, to be compared with the status calls at the end.
        // Leaving and coming back makes two entries and so two calls, though the text is the same.
        entries += std::count_if(step.events.begin(), step.events.end(),
                                 [](const std::string& e) { return e.starts_with("enter"); });
    }
    // Every entry writes the status line, pressed or not, and nothing clears it.
    const long written = std::count(front_.calls.begin(), front_.calls.end(),
                                    std::string("status Leave File - Trovix"));
    EXPECT_EQ(written, entries);
    EXPECT_EQ(form_->statusText(), entries ? "Leave File - Trovix" : "");
    const bool closed =
        std::count(front_.calls.begin(), front_.calls.end(), std::string("closeForm")) == 1;
    // Exactly one closeForm counts as closed, so a second request would fail a closing script.
    EXPECT_EQ(closed, GetParam().closes);
    EXPECT_EQ(form_->isOpen(), !GetParam().closes);
}

const Pointer on = kOnExit;
const Pointer off = kBesideExit;
// 7927 + 300 = 8227 and 3607 + 200 = 3807, still inside btnExit, which spans 7440 to 8415 and 3300
// to 3915. Moving here from on is therefore neither an exit nor an entry.
const Pointer onElsewhere{kOnExit.x + 300, kOnExit.y + 200, {}};
// Beyond the page, which is 8535 by 4665.
const Pointer outsideWindow{9000, 5000, {}};

// The object that took the press also gets the release: after a press on the box, mouseUp arrives
// even from outside the window, without " over". After a press beside the box, a release on it
// brings no event at all. A press with no move before it first raises the missing mouseEnter.
INSTANTIATE_TEST_SUITE_P(Engine, ExitControlTest,
                         ::testing::ValuesIn(std::vector<Script>{
                             {"PressAndReleaseOnTheBox",
                              {{Act::Move, on, {"enter over"}, "up"},
                               {Act::Press, on, {"down L over"}, "down"},
                               {Act::Release, on, {"up over", "push, showing up"}, "up"}},
                              true},
                             {"PressMoveOutMoveInRelease",
                              {{Act::Move, on, {"enter over"}, "up"},
                               {Act::Press, on, {"down L over"}, "down"},
                               {Act::Drag, off, {"exit L"}, "up"},
                               {Act::Drag, on, {"enter L over"}, "down"},
                               {Act::Drag, onElsewhere, {}, "down"},
                               {Act::Release, onElsewhere, {"up over", "push, showing up"}, "up"}},
                              true},
                             {"PressMoveOutReleaseOutside",
                              {{Act::Move, on, {"enter over"}, "up"},
                               {Act::Press, on, {"down L over"}, "down"},
                               {Act::Drag, off, {"exit L"}, "up"},
                               {Act::Release, off, {"up"}, "up"},
                               {Act::Move, on, {"enter over"}, "up"}},
                              false},
                             {"DragFromElsewhereCrossesTheBox",
                              {{Act::Move, off, {}, "up"},
                               {Act::Press, off, {}, "up"},
                               {Act::Drag, on, {"enter L over"}, "up"},
                               {Act::Drag, off, {"exit L"}, "up"},
                               {Act::Drag, on, {"enter L over"}, "up"},
                               {Act::Release, on, {}, "up"}},
                              false},
                             {"PressWithNoMoveBeforeIt",
                              {{Act::Press, on, {"enter over", "down L over"}, "down"},
                               {Act::Release, on, {"up over", "push, showing up"}, "up"}},
                              true},
                             {"LeavesTheWindowWhileHeld",
                              {{Act::Move, on, {"enter over"}, "up"},
                               {Act::Press, on, {"down L over"}, "down"},
                               {Act::LeaveHeld, on, {"exit L"}, "up"},
                               {Act::Release, outsideWindow, {"up"}, "up"}},
                              false},
                             {"PlainPassOverTheBox",
                              {{Act::Move, on, {"enter over"}, "up"},
                               {Act::Move, onElsewhere, {}, "up"},
                               {Act::Leave, on, {"exit"}, "up"},
                               {Act::Move, off, {}, "up"}},
                              false},
                         }),
                         [](const ::testing::TestParamInfo<Script>& info) {
                             // GoogleTest builds the test's name from this, so script names must
                             // be unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace trovix::engine::testing
