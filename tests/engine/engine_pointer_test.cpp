// Pointer routing: hit-testing in page twips, events on a control's parts
// going to the control, mouseUp to the object that had mouseDown, and
// clicks and double-clicks on list rows selecting the row first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/core/tables/tcursor.h"
#include "tests/engine/engine_fixture.h"

namespace trovix::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(EngineTest, PressReachesTheControlUnderThePointer) {
    std::vector<Binding> all;
    for (const char* name : {"browseForm", "pathsListBox", "pathsList", "currPath", "#Schalter3",
                             "#Text4", "#Bitmap6", "btnExit", "btnDn", "btnUp", "#Text13"}) {
        all.push_back(logged(name, "mouseDown"));
    }
    bindOk(std::move(all));
    form_->open();
    struct Case {
        const char* what;
        Pointer at;
        const char* reaches;  // nullptr: nothing
    };
    const std::vector<Case> cases = {
        {"a list row goes to its field", onPathsRow(2), "pathsListBox"},
        {"a list without a row", Pointer{1400, 1900, {}}, "pathsListBox"},
        {"the field's own border", Pointer{1230, 1820, {}}, "pathsListBox"},
        {"a later sibling lies over an earlier one", Pointer{1300, 1780, {}}, "#Text13"},
        {"the button's picture", Pointer{7675, 2650, {}}, "#Schalter3"},
        {"the button's label", Pointer{8132, 2795, {}}, "#Schalter3"},
        {"the button's own edge", Pointer{7460, 2495, {}}, "#Schalter3"},
        {"the box's picture", kOnExit, "btnExit"},
        {"the box's edge around its pictures", Pointer{7442, 3302, {}}, "btnExit"},
        {"right of the box: edges are exclusive", Pointer{8415, 3400, {}}, "browseForm"},
        {"a plain field", kOnCurrPath, "currPath"},
        {"the bare page", kBesideExit, "browseForm"},
        {"outside the page", Pointer{9000, 5000, {}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        form_->pointerPress(c.at);
        form_->pointerRelease(c.at);
        if (c.reaches) {
            EXPECT_THAT(log_, ElementsAre(std::string(c.reaches) + ".mouseDown L"));
        } else {
            EXPECT_THAT(log_, IsEmpty());
        }
    }
}

TEST_F(EngineTest, HiddenObjectsAndWhatTheyHoldAreNotHit) {
    bindOk({logged("browseForm", "mouseDown"), logged("currPath", "mouseDown"),
            logged("btnExit", "mouseDown"), logged("pathsListBox", "mouseDown")});
    form_->open();
    form_->object("currPath").setVisible(false);
    form_->object("pathsListBox").setVisible(false);
    form_->object("btnUp").setVisible(false);  // btnDn hidden too: the box itself remains
    for (Pointer p : {kOnCurrPath, onPathsRow(1), kOnExit}) {
        form_->pointerPress(p);
        form_->pointerRelease(p);
    }
    EXPECT_THAT(log_, ElementsAre("browseForm.mouseDown L", "browseForm.mouseDown L",
                                  "btnExit.mouseDown L"));
    EXPECT_EQ(form_->object("pathsList").list().selection(), 0);
}

TEST_F(EngineTest, MouseUpGoesToTheObjectThatHadMouseDown) {
    std::vector<Binding> all;
    for (const char* name : {"currPath", "btnExit", "browseForm"}) {
        for (const char* event : {"mouseDown", "mouseUp", "mouseClick"}) {
            all.push_back(logged(name, event));
        }
    }
    bindOk(std::move(all));
    form_->open();
    form_->pointerPress(kOnCurrPath);
    form_->pointerMove(kOnExit, true);
    form_->pointerRelease(kOnExit);
    // Released elsewhere: no click for either object.
    EXPECT_THAT(log_, ElementsAre("currPath.mouseDown L", "currPath.mouseUp"));
    EXPECT_FALSE(form_->object("currPath").hasMouse());
    EXPECT_TRUE(form_->object("btnExit").hasMouse());
    EXPECT_TRUE(form_->object("btnUp").hasMouse());
    EXPECT_TRUE(form_->page().hasMouse());
}

TEST_F(EngineTest, HostButtonsFireWhenReleasedOverThemBoxesDoNot) {
    bindOk({logged("#Schalter3", "mouseUp"), logged("#Schalter3", "mouseClick"),
            logged("#Schalter3", "pushButton"), logged("btnExit", "mouseClick"),
            logged("btnExit", "pushButton")});
    form_->open();
    const Pointer picture{7675, 2650, {}};
    form_->pointerPress(picture);
    form_->pointerRelease(picture);
    form_->pointerPress(picture);
    form_->pointerRelease(kBesideExit);  // released off the button: no click
    form_->pointerPress(kOnExit);
    form_->pointerRelease(kOnExit);
    EXPECT_THAT(log_,
                ElementsAre("#Schalter3.mouseUp", "#Schalter3.mouseClick", "#Schalter3.pushButton",
                            "#Schalter3.mouseUp", "btnExit.mouseClick"));
}

enum class Step { Press, Release, MoveTo };
struct PressStep {
    Step step;
    Pointer at;
    bool pressed;  // how the OK button is drawn afterwards
};
struct PressCase {
    const char* what;
    std::vector<PressStep> steps;
    int pushes;
};

// The host button is drawn pressed while the left button is held since a
// press on it and the pointer is over it, and fires on a release there.
TEST_F(EngineTest, AHostButtonLooksPressedWhileHeldWithThePointerOnIt) {
    bindOk({logged("#Schalter3", "pushButton")});
    form_->open();
    const Pointer onOk{7675, 2650, {}};  // its picture
    const Pointer onLabel{8132, 2795, {}};
    const std::vector<PressCase> cases = {
        {"press and release on it", {{Step::Press, onOk, true}, {Step::Release, onOk, false}}, 1},
        {"out and back in before the release",
         {{Step::Press, onLabel, true},
          {Step::MoveTo, kBesideExit, false},
          {Step::MoveTo, onOk, true},
          {Step::Release, onOk, false}},
         1},
        {"released outside",
         {{Step::Press, onOk, true},
          {Step::MoveTo, kBesideExit, false},
          {Step::Release, kBesideExit, false}},
         0},
        {"a drag from elsewhere across it",
         {{Step::Press, kBesideExit, false},
          {Step::MoveTo, onOk, false},
          {Step::Release, onOk, false}},
         0},
        {"the Exit box is no host button",
         {{Step::Press, kOnExit, false}, {Step::Release, kOnExit, false}},
         0},
    };
    Object& ok = form_->object("#Schalter3");
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        form_->pointerMove(kBesideExit, false);
        bool held = false;
        for (const PressStep& s : c.steps) {
            const bool before = ok.pressed();
            front_.changed.clear();
            switch (s.step) {
                case Step::Press:
                    held = true;
                    form_->pointerPress(s.at);
                    break;
                case Step::Release:
                    held = false;
                    form_->pointerRelease(s.at);
                    break;
                case Step::MoveTo:
                    form_->pointerMove(s.at, held);
                    break;
            }
            EXPECT_EQ(ok.pressed(), s.pressed);
            // The view hears of each change, to draw it.
            if (before != s.pressed) {
                EXPECT_THAT(front_.changed, ::testing::Contains("#Schalter3"));
            }
        }
        EXPECT_EQ(log_.size(), static_cast<std::size_t>(c.pushes));
    }
    // Leaving the window with the button held shows it released.
    form_->pointerMove(onOk, false);
    form_->pointerPress(onOk);
    form_->pointerLeave(true);
    EXPECT_FALSE(ok.pressed());
}

// pathsListBox's methods note the event, the selection and the field's
// value as they see them.
class ListRoutingTest : public EngineTest {
protected:
    void SetUp() override {
        std::vector<Binding> all;
        for (const char* event : {"mouseDown", "mouseUp", "mouseClick", "mouseDouble"}) {
            // Bound in another case than the form writes it.
            all.push_back({"Pathslistbox", event, [this](EventInfo& e) {
                               log_.push_back(std::string(eventName(e.kind())) + " " +
                                              std::to_string(list().selection()) + " " +
                                              e.target().value());
                           }});
        }
        bindOk(std::move(all));
        form_->open();
    }
    ListState& list() { return form_->object("pathsList").list(); }
};

TEST_F(ListRoutingTest, DoubleClickOnItemThreeOfABoundListSelectsItFirst) {
    ASSERT_TRUE(createTable(tmp_ / "DIRS.DB", {"directory"}).ok());
    {
        TCursor tc(host_);
        ASSERT_TRUE(tc.open(":Ostrel:DIRS.DB"));
        ASSERT_TRUE(tc.edit());
        for (const char* dir : {"C:\\", "C:\\DATA\\", "C:\\DATA\\SUB\\", "C:\\DATA\\TMP\\"}) {
            ASSERT_TRUE(tc.insertRecord());
            ASSERT_TRUE(tc.setField("directory", dir));
        }
        ASSERT_TRUE(tc.endEdit());
    }
    form_->object("pathsList").setDataSource("[:Ostrel:dirs.directory]");
    ASSERT_EQ(list().count(), 4);
    ASSERT_EQ(list().selection(), 0);

    // What the view sends for a double-click: press, release, double, release.
    form_->pointerPress(onPathsRow(3));
    form_->pointerRelease(onPathsRow(3));
    form_->pointerDoubleClick(onPathsRow(3));
    form_->pointerRelease(onPathsRow(3));
    EXPECT_THAT(log_, ElementsAre("mouseDown 3 C:\\DATA\\SUB\\", "mouseUp 3 C:\\DATA\\SUB\\",
                                  "mouseClick 3 C:\\DATA\\SUB\\", "mouseDouble 3 C:\\DATA\\SUB\\",
                                  "mouseUp 3 C:\\DATA\\SUB\\"));
}

TEST_F(ListRoutingTest, ClickSelectsTheRowUnderTheRelease) {
    list().setCount(4);
    for (long i = 1; i <= 4; ++i) {
        list().setSelection(i);
        list().setValue("item" + std::to_string(i));
    }
    form_->pointerPress(onPathsRow(3));
    form_->pointerMove(onPathsRow(2), true);
    form_->pointerRelease(onPathsRow(2));
    // A double-click selects its row itself, whatever the press before it did.
    form_->pointerDoubleClick(onPathsRow(4));
    form_->pointerRelease(onPathsRow(4));
    EXPECT_THAT(log_, ElementsAre("mouseDown 3 item3", "mouseUp 3 item3", "mouseClick 2 item2",
                                  "mouseDouble 4 item4", "mouseUp 4 item4"));
}

struct EmptySpaceCase {
    const char* what;
    Pointer at;
};

// Where the list offers no item, every event of the press sees none, as
// the first press of a double-click there and its second alike; the item
// selected before is not what the method gets.
TEST_F(ListRoutingTest, APressWhereTheListOffersNoItemGivesTheEmptyValue) {
    const std::vector<EmptySpaceCase> cases = {
        {"below the last item", Pointer{1400, 3800, {}}},
        {"the field's border", Pointer{1230, 1820, {}}},
    };
    for (const EmptySpaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        list().setCount(3);
        for (long i = 1; i <= 3; ++i) {
            list().setSelection(i);
            list().setValue("item" + std::to_string(i));
        }
        list().setSelection(2);
        log_.clear();
        form_->pointerPress(c.at);
        form_->pointerRelease(c.at);
        form_->pointerDoubleClick(c.at);
        form_->pointerRelease(c.at);
        EXPECT_THAT(log_, ElementsAre("mouseDown 0 ", "mouseUp 0 ", "mouseClick 0 ",
                                      "mouseDouble 0 ", "mouseUp 0 "));
        EXPECT_EQ(list().count(), 3);
        // A press on an item afterwards offers it again.
        log_.clear();
        form_->pointerDoubleClick(onPathsRow(3));
        EXPECT_THAT(log_, ElementsAre("mouseDouble 3 item3"));
        form_->pointerRelease(onPathsRow(3));
    }
}

}  // namespace
}  // namespace trovix::engine::testing
