// Key routing: the focus among the lists and the typing field, keys on a
// list acting as the pointer on its items, typed prefixes, and the keys
// that press controls or refresh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"

namespace trovix::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Adds the one notice the shared fake front end does not record. Focus moves go into a list of
// their own, so tests can compare them whole without mixing them with the entries in calls or
// changed.
class FocusRecordingFrontEnd : public FakeFrontEnd {
public:
    void focusChanged(const Object& object) override { focused.push_back(object.name()); }
    std::vector<std::string> focused;
};

// Three lists in their fields, a typing field, the OK button and the Exit
// box, where the form has them.
FormDef keyboardForm() {
    // Shorter than the fixture's helper of the same name: it takes no text and no visibility, so
    // whatever an object needs beyond place and kind is set on the finished list below.
    auto at = [](std::string name, Kind kind, std::string in, int x, int y, int w, int h) {
        ObjectDef d;
        d.name = std::move(name);
        d.kind = kind;
        d.container = std::move(in);
        d.x = x, d.y = y, d.w = w, d.h = h;
        return d;
    };
    FormDef def = {
        at("#Formular1", Kind::Form, "", 0, 0, 8325, 4275),
        at("browseForm", Kind::Page, "#Formular1", 0, 0, 8535, 4665),
        at("pathsListBox", Kind::Field, "browseForm", 1200, 1770, 3570, 2100),
        at("pathsList", Kind::List, "pathsListBox", 75, 75, 3420, 1950),
        at("drivesListBox", Kind::Field, "browseForm", 135, 1755, 960, 2115),
        at("drivesList", Kind::List, "drivesListBox", 90, 90, 780, 1950),
        at("#Schalter3", Kind::Button, "browseForm", 7455, 2490, 945, 570),
        at("#Text4", Kind::Text, "#Schalter3", 577, 255, 225, 195),
        at("btnExit", Kind::Box, "browseForm", 7440, 3300, 975, 615),
        at("btnUp", Kind::Bitmap, "btnExit", 15, 15, 945, 585),
        at("Dateilistbox", Kind::Field, "browseForm", 4770, 1770, 2415, 2100),
        at("Dateilist", Kind::List, "Dateilistbox", 75, 75, 2265, 1950),
        at("Dateityp", Kind::Field, "browseForm", 4770, 960, 2400, 255),
        at("currPath", Kind::Field, "browseForm", 165, 960, 4575, 255),
    };
    def.front().text = "Trovix";
    // These two lines go by position: with 14 objects, size() - 2 is Dateityp at index 12 and
    // back() is currPath at index 13. An object added at the end of the list would take the typing
    // flag away from Dateityp, so new ones belong further up.
    def[def.size() - 2].acceptsTyping = true;
    def.back().acceptsTyping = true;
    return def;
}

// The four values are the key, its text, whether Alt is down and the number of rows a page key
// moves. Code, time and the repeat flag keep their defaults, so two such presses in a row count as
// two presses even with no release between them.
KeyPress key(Key k) {
    return KeyPress{k, "", false, 1};
}
KeyPress typed(std::string text) {
    return KeyPress{Key::Text, std::move(text), false, 1};
}
// The letter goes in as given. The tests send 'o' for the map's 'O' and 'X' for its 'x', which
// holds the engine to matching Alt keys without regard to case.
KeyPress alt(char letter) {
    return KeyPress{Key::Text, std::string(1, letter), true, 1};
}

// How the repeats of a held key reach the engine.
enum class Hold {
    Flagged,      // X's release and press pairs, each seen by the toolkit as a repeat
    Unflagged,    // the same pairs on a busy machine: the toolkit saw no pair whole
    PressesOnly,  // presses without releases, as detectable auto-repeat sends them
};
const char* holdName(Hold how) {
    return how == Hold::Flagged ? "flagged" : how == Hold::Unflagged ? "unflagged" : "presses only";
}

// Sets up a form with three lists and two typing fields, and drives it through two separate
// clocks. now_ is what the form reads to tell a pause in typing, and xTime_ stamps key presses and
// releases so that repeats can be told from new presses. Neither moves unless a test moves it, so
// no test sleeps or depends on the machine's speed.
class KeyboardTest : public ::testing::Test {
protected:
    KeyboardTest() : host_(Settings{}, tmp_.path()) {
        auto loaded = Form::load(host_, front_, keyboardForm());
        if (!loaded)
            ADD_FAILURE() << loaded.error().message();
        form_ = std::move(loaded).value();
        // The lambda reads now_ at each call, so a test that adds to now_ moves the form's time at
        // once. It holds this, which is sound because form_ is a member and goes before the
        // fixture does.
        form_->setClock([this] { return now_; });
    }

    // Records "field.event selection", and for the two controls whether
    // the pointer was on them.
    Binding logged(const std::string& object, const std::string& event) {
        // The selection and the pointer state are read while the method runs, not when the test
        // checks the log. A line therefore shows what a form method would have seen at that
        // moment, such as a click that already finds the new row selected.
        return {object, event, [this](EventInfo& e) {
                    Object& o = e.target();
                    std::string line = o.name() + "." + std::string(eventName(e.kind()));
                    if (o.kind() == Kind::Field)
                        line += " " + std::to_string(o.list().selection());
                    if (o.kind() == Kind::Box || o.kind() == Kind::Button)
                        line += o.hasMouse() ? " on" : " off";
                    log_.push_back(line);
                }};
    }
    // Lists get mouseDown and mouseUp bound although no key is expected to raise them there. Their
    // absence from the expected logs is what shows that a key on a list sends the click or
    // double-click alone.
    void bindAll() {
        std::vector<Binding> all;
        for (const char* field : {"pathsListBox", "drivesListBox", "Dateilistbox"}) {
            for (const char* event : {"mouseDown", "mouseUp", "mouseClick", "mouseDouble"})
                all.push_back(logged(field, event));
        }
        for (const char* control : {"#Schalter3", "btnExit"}) {
            for (const char* event :
                 {"mouseEnter", "mouseDown", "mouseUp", "mouseClick", "pushButton", "mouseExit"})
                all.push_back(logged(control, event));
        }
        ASSERT_TRUE(form_->bind(std::move(all)).ok());
    }
    // The first focus is deliberately the second entry of the order, so a test can tell firstFocus
    // from simply taking the front. The order names the lists themselves and not their fields,
    // except for Dateityp, which holds no list. Without arguments, F5 and the key for going up get
    // empty functions.
    void setKeys(std::function<void()> refresh = {}, std::function<void()> up = {}) {
        KeyMap keys;
        keys.focusOrder = {"drivesList", "pathsList", "Dateilist", "Dateityp"};
        keys.firstFocus = "pathsList";
        keys.cancel = "btnExit";
        keys.altKeys = {{'O', "#Schalter3"}, {'x', "btnExit"}};
        keys.refresh = std::move(refresh);
        keys.up = std::move(up);
        Status set = form_->setKeyMap(std::move(keys));
        ASSERT_TRUE(set.ok()) << set.error().message();
    }
    // Rows count from 1 and a selection of 0 means none. Setting the selection here goes straight
    // to the list state and raises no mouse event, so tests may fill lists after binding without
    // finding extra lines in the log.
    void fill(const std::string& list, std::vector<std::string> items, long selection) {
        ListState& l = form_->object(list).list();
        l.setCount(static_cast<long>(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            l.setSelection(static_cast<long>(i) + 1);
            // setValue writes to the selected row, so each row has to be selected before its text
            // is stored. The caller's selection can only be set once the loop is done.
            l.setValue(items[i]);
        }
        l.setSelection(selection);
    }
    // Presses the key and holds it for `repeats` repeats, sent as `how`
    // says, each of which the engine must take; then lets it go.
    void holdDown(KeyPress press, unsigned long code, Hold how, int repeats) {
        press.code = code;
        // Traced from the starting value with three repeats: the press comes at 101000, the
        // repeats at 101500, 101533 and 101566, and the last release at 101606. The full second
        // before each press keeps it well apart from the release that ended the previous hold.
        xTime_ += 1000;
        press.time = xTime_;
        EXPECT_TRUE(form_->keyPress(press));
        for (int i = 0; i < repeats; ++i) {
            now_ += 30ms;
            // A held key waits longer before its first repeat than between later ones. The engine
            // must take a gap of 500 ms as a repeat too, which matters most for PressesOnly, where
            // no release comes in between.
            xTime_ += i == 0 ? 500 : 33;
            KeyPress repeat = press;
            repeat.time = xTime_;
            repeat.autoRepeat = how == Hold::Flagged;
            // The release carries the same time as the press that follows it. In the Unflagged
            // case that equal time is the only sign that the pair is a repeat and not a key let go
            // and pressed again.
            if (how != Hold::PressesOnly)
                form_->keyRelease({code, xTime_});
            EXPECT_TRUE(form_->keyPress(repeat));
        }
        // The real release comes at a time of its own with no press at that time after it, which
        // ends the hold.
        xTime_ += 40;
        form_->keyRelease({code, xTime_});
    }
    std::string focusName() const { return form_->focus() ? form_->focus()->name() : "none"; }
    long selection(const std::string& list) { return form_->object(list).list().selection(); }

    ::trovix::testing::TempDir tmp_;
    // The order of the members matters: host_ is built from the path of tmp_, and form_ is loaded
    // with host_ and front_. Members are destroyed in reverse, so the form goes before the front
    // end, the host and the directory it was given.
    Host host_;
    FocusRecordingFrontEnd front_;
    std::unique_ptr<Form> form_;
    std::vector<std::string> log_;
    std::chrono::steady_clock::time_point now_{};
    unsigned long xTime_ = 100000;  // the window system's clock, in milliseconds
};

TEST_F(KeyboardTest, TabAndBacktabCycleThroughTheListsAndTheTypingField) {
    setKeys();
    EXPECT_EQ(focusName(), "pathsList");
    std::vector<std::string> seen;
    // Four steps through an order of four entries must come back to the start. Beginning at
    // pathsList, the second entry, the path crosses the end of the order between Dateityp and
    // drivesList.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(form_->keyPress(key(Key::Tab)));
        seen.push_back(focusName());
    }
    EXPECT_THAT(seen, ElementsAre("Dateilist", "Dateityp", "drivesList", "pathsList"));
    EXPECT_TRUE(form_->keyPress(key(Key::Backtab)));
    // The first Backtab went from pathsList to drivesList, the front of the order, so this one has
    // to wrap backwards to its last entry.
    EXPECT_TRUE(form_->keyPress(key(Key::Backtab)));
    EXPECT_EQ(focusName(), "Dateityp");
    // The view hears of every move, the first focus included.
    EXPECT_THAT(front_.focused, ElementsAre("pathsList", "Dateilist", "Dateityp", "drivesList",
                                            "pathsList", "drivesList", "Dateityp"));
}

TEST_F(KeyboardTest, APressOnAListOrItsFieldTakesTheFocusThere) {
    bindAll();
    setKeys();
    form_->open();
    // Positions add up through the containers: Dateilistbox starts at 4770, 1770 and its list 75
    // twips further in, at 4845, 1845, so this point lies on the list. The third value is the row
    // under the pointer.
    form_->pointerPress(Pointer{5000, 2000, 1});  // on Dateilist
    form_->pointerRelease(Pointer{5000, 2000, 1});
    EXPECT_EQ(focusName(), "Dateilist");
    // The field starts at 135, 1755 and its list at 225, 1845, so x = 150 hits the field but not
    // the list, and there is no row. The focus still goes to the list, as that is what the focus
    // order names.
    form_->pointerPress(Pointer{150, 1800, {}});  // drivesListBox's border
    EXPECT_EQ(focusName(), "drivesList");
    form_->pointerRelease(Pointer{150, 1800, {}});
    form_->pointerPress(Pointer{5000, 1000, {}});  // the typing field
    EXPECT_EQ(focusName(), "Dateityp");
    form_->pointerRelease(Pointer{5000, 1000, {}});
    form_->pointerPress(Pointer{7900, 2700, {}});  // OK takes no focus
    EXPECT_EQ(focusName(), "Dateityp");
}

struct MoveCase {
    const char* what;
    Key key;
    // Selections count from 1, and 0 stands for no selection.
    long from;
    // Only the page keys use this. From row 1 with 4 rows the selection goes to 5; from row 4 it
    // would be 8 and stops at the last row, 6; going up from row 3 it stops at 1.
    long pageRows;
    long to;  // the selection after the key; a click comes only when it moved
};

TEST_F(KeyboardTest, MovingKeysSelectAndClickAsAClickOnTheItemWould) {
    bindAll();
    setKeys();
    form_->open();
    const std::vector<MoveCase> cases = {
        {"down", Key::Down, 2, 1, 3},
        {"down from no selection", Key::Down, 0, 1, 1},
        {"up", Key::Up, 3, 1, 2},
        {"up from no selection", Key::Up, 0, 1, 1},
        {"up at the top stays", Key::Up, 1, 1, 1},
        {"down at the bottom stays", Key::Down, 6, 1, 6},
        {"page down", Key::PageDown, 1, 4, 5},
        {"page down stops at the end", Key::PageDown, 4, 4, 6},
        {"page up stops at the top", Key::PageUp, 3, 4, 1},
        {"home", Key::Home, 5, 1, 1},
        {"end", Key::End, 2, 1, 6},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        fill("pathsList", {"C:\\", "C:\\A\\", "C:\\B\\", "C:\\C\\", "C:\\D\\", "C:\\E\\"}, c.from);
        log_.clear();
        // The key counts as handled even when the selection cannot move, as with Up on the first
        // row, so nothing else acts on it.
        EXPECT_TRUE(form_->keyPress(KeyPress{c.key, "", false, c.pageRows}));
        EXPECT_EQ(selection("pathsList"), c.to);
        if (c.to == c.from)
            EXPECT_THAT(log_, IsEmpty());
        else
            EXPECT_THAT(log_, ElementsAre("pathsListBox.mouseClick " + std::to_string(c.to)));
    }
    // An empty list has nothing to select or click.
    fill("pathsList", {}, 0);
    log_.clear();
    EXPECT_TRUE(form_->keyPress(key(Key::Down)));
    EXPECT_THAT(log_, IsEmpty());
}

TEST_F(KeyboardTest, EnterDoubleClicksTheFocusedListOnItsSelection) {
    bindAll();
    setKeys();
    form_->open();
    fill("drivesList", {"C", "D", "H"}, 3);
    fill("pathsList", {"C:\\", "C:\\A\\"}, 2);
    EXPECT_TRUE(form_->keyPress(key(Key::Enter)));
    // One step back in the focus order leads from pathsList to drivesList. The second Enter must
    // then report that list's own selection, 3, and not the 2 of the list left behind.
    form_->keyPress(key(Key::Backtab));
    EXPECT_TRUE(form_->keyPress(key(Key::Enter)));
    EXPECT_THAT(log_, ElementsAre("pathsListBox.mouseDouble 2", "drivesListBox.mouseDouble 3"));
}

struct TypingCase {
    const char* what;
    long from;
    std::vector<std::pair<std::string, int>> keys;  // text, milliseconds after the one before
    long to;
};

TEST_F(KeyboardTest, TypedLettersSelectTheNextItemStartingWithThem) {
    bindAll();
    setKeys();
    form_->open();
    // Mixed case and shared beginnings are intended: rows 3, 4 and 5 go by SRC, sub and SUN, so
    // "s" fits three rows, "su" two and "sun" one.
    const std::vector<std::string> paths = {
        "C:\\",           "C:\\DATA\\", "C:\\DATA\\SRC\\", "C:\\DATA\\sub\\", "C:\\DATA\\SUN\\",
        "C:\\DATA\\TMP\\"};
    // A single letter searches from the row after the selection and wraps: from row 3, three times
    // "s" gives 4, 5 and 3 again. A longer prefix starts at the selected row itself: from row 4,
    // "s" moves to 5, and "su" stays there because SUN still fits. "sq" fits nothing, so the
    // selection remains on row 3, where "s" had put it.
    const std::vector<TypingCase> cases = {
        {"a path goes by its last name", 1, {{"t", 0}}, 6},
        {"case does not matter", 1, {{"S", 0}}, 3},
        {"the next one, after the selection", 3, {{"s", 0}}, 4},
        {"the same key again cycles", 3, {{"s", 0}, {"s", 100}, {"s", 100}}, 3},
        {"a prefix narrows", 1, {{"s", 0}, {"u", 300}, {"n", 300}}, 5},
        {"a prefix may stay on the selection", 4, {{"s", 0}, {"u", 300}}, 5},
        {"a pause starts a new prefix", 1, {{"s", 0}, {"t", 1500}}, 6},
        {"no item matches: the selection stays", 2, {{"x", 0}}, 2},
        {"a longer prefix without a match stays", 1, {{"s", 0}, {"q", 100}}, 3},
        {"from no selection, the first match", 0, {{"d", 0}}, 2},
        {"the root goes by its drive", 4, {{"c", 0}, {":", 100}}, 1},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        fill("pathsList", paths, c.from);
        // The table shows that 300 ms keeps a prefix going and 1500 ms ends it, so ten seconds
        // surely clears what the previous case typed.
        now_ += 10s;  // the cases do not run into each other
        for (const auto& [text, after] : c.keys) {
            now_ += std::chrono::milliseconds(after);
            // Typed text is taken by the list even when no item matches it, as with "x".
            EXPECT_TRUE(form_->keyPress(typed(text)));
        }
        EXPECT_EQ(selection("pathsList"), c.to);
    }
    // Each move is a click on the item it lands on.
    fill("drivesList", {"C", "D", "H"}, 1);
    form_->keyPress(key(Key::Backtab));
    log_.clear();
    now_ += 10s;
    form_->keyPress(typed("h"));
    EXPECT_THAT(log_, ElementsAre("drivesListBox.mouseClick 3"));
}

TEST_F(KeyboardTest, AnotherKeyOrAnotherListStartsANewPrefix) {
    setKeys();
    fill("pathsList", {"C:\\AB\\", "C:\\B\\", "C:\\BA\\"}, 0);
    fill("Dateilist", {"A.TXT", "B.TXT"}, 0);
    form_->keyPress(typed("b"));
    EXPECT_EQ(selection("pathsList"), 2);
    // now_ does not move in this test, so no pause can end the prefix; only the change of focus
    // can. Were "b" kept, the next letter would make "ba" and land on row 3 instead of row 1.
    form_->keyPress(key(Key::Tab));
    form_->keyPress(key(Key::Backtab));
    form_->keyPress(typed("a"));  // "a", not "ba"
    EXPECT_EQ(selection("pathsList"), 1);
    // Down moves from row 1 to row 2 and ends the prefix "a". The following "b" then searches from
    // the row after the selection and finds BA in row 3; a prefix of "ab" would have led back to
    // row 1.
    form_->keyPress(key(Key::Down));
    form_->keyPress(typed("b"));  // "b" again, cycling from the selection
    EXPECT_EQ(selection("pathsList"), 3);
}

TEST_F(KeyboardTest, ATypingFieldKeepsItsEditingKeys) {
    bindAll();
    setKeys();
    form_->open();
    form_->keyPress(key(Key::Tab));
    form_->keyPress(key(Key::Tab));
    ASSERT_EQ(focusName(), "Dateityp");
    for (const KeyPress& k : {key(Key::Up), key(Key::Down), key(Key::Home), key(Key::End),
                              key(Key::Enter), typed("*")}) {
        // False leaves the key to the text field, which needs it for moving its cursor, entering
        // text or committing. If the engine took it, the user could not edit.
        EXPECT_FALSE(form_->keyPress(k)) << static_cast<int>(k.key);
    }
    EXPECT_THAT(log_, IsEmpty());
    // Tab is the exception among the keys tried here: the engine takes it even in a typing field,
    // or the focus could not leave by keyboard.
    EXPECT_TRUE(form_->keyPress(key(Key::Tab)));
    EXPECT_EQ(focusName(), "drivesList");
}

TEST_F(KeyboardTest, EscapeAndAltKeysClickTheirControlsWithThePointerOnThem) {
    bindAll();
    setKeys();
    form_->open();
    // Gives the engine a known pointer position away from both controls, so there is a place to
    // return to after the key's click.
    form_->pointerMove(Pointer{1400, 1900, 1}, false);  // the real pointer, on the path list
    EXPECT_TRUE(form_->keyPress(alt('o')));
    EXPECT_THAT(log_, ElementsAre("#Schalter3.mouseEnter on", "#Schalter3.mouseDown on",
                                  "#Schalter3.mouseUp on", "#Schalter3.mouseClick on",
                                  "#Schalter3.pushButton on"));
    // The pointer is back where it was; its next move leaves the button.
    EXPECT_FALSE(form_->object("#Schalter3").hasMouse());
    log_.clear();
    // The button hears of the pointer leaving only with this move, and its method already finds
    // hasMouse() false, hence "off".
    form_->pointerMove(Pointer{1400, 1950, 1}, false);
    EXPECT_THAT(log_, ElementsAre("#Schalter3.mouseExit off"));

    log_.clear();
    // btnExit is a box and not a button, so its click brings no pushButton by itself, although
    // bindAll binds one. A box's pushButton runs when a method or other code calls it.
    EXPECT_TRUE(form_->keyPress(key(Key::Escape)));
    EXPECT_THAT(log_, ElementsAre("btnExit.mouseEnter on", "btnExit.mouseDown on",
                                  "btnExit.mouseUp on", "btnExit.mouseClick on"));
    log_.clear();
    // The pointer has not moved since the Escape, so btnExit has not yet had its mouseExit. It
    // still counts as entered, and the second click comes without another mouseEnter.
    EXPECT_TRUE(form_->keyPress(alt('X')));
    EXPECT_THAT(log_,
                ElementsAre("btnExit.mouseDown on", "btnExit.mouseUp on", "btnExit.mouseClick on"));
    EXPECT_FALSE(form_->keyPress(alt('q')));
    EXPECT_EQ(focusName(), "pathsList");
}

TEST_F(KeyboardTest, F5RunsTheRefreshAsAMethodAndOtherKeysNothingAfterClose) {
    Object& box = form_->object("Dateityp");
    std::vector<std::string> order;
    ASSERT_TRUE(
        form_->bind({{"Dateityp", "newValue", [&](EventInfo&) { order.push_back("newValue"); }}})
            .ok());
    // The refresh changes a value and then logs its end. If it ran outside the form's method
    // handling, newValue would be delivered inside setValue and stand first in the order.
    setKeys([&] {
        box.setValue("*.txt");
        order.push_back("refresh ends");
    });
    form_->open();
    EXPECT_TRUE(form_->keyPress(key(Key::F5)));
    EXPECT_THAT(order, ElementsAre("refresh ends", "newValue"));

    form_->close();
    EXPECT_FALSE(form_->keyPress(key(Key::F5)));
    EXPECT_FALSE(form_->keyPress(key(Key::Tab)));
    EXPECT_THAT(order, ElementsAre("refresh ends", "newValue"));
}

TEST_F(KeyboardTest, AKeyMapNamingNoObjectIsAnErrorAndChangesNothing) {
    setKeys();
    // Each map breaks a single rule: an unknown name in the focus order, a first focus that exists
    // on the form but is not in the order, an unknown cancel control, and an Alt key for an
    // unknown object.
    const std::vector<KeyMap> bad = {
        KeyMap{{"pathsList", "nothing"}, "", "", {}, {}, {}, {}},
        KeyMap{{"pathsList"}, "Dateilist", "", {}, {}, {}, {}},
        KeyMap{{"pathsList"}, "", "btnGone", {}, {}, {}, {}},
        KeyMap{{"pathsList"}, "", "", {{'O', "#Schalter9"}}, {}, {}, {}},
    };
    for (const KeyMap& map : bad) {
        Status set = form_->setKeyMap(map);
        ASSERT_FALSE(set.ok());
        EXPECT_THAT(set.error().message(), ::testing::StartsWith("Cannot set the keys"));
    }
    // Tab reaching Dateilist proves the first map is still in force. Had one of the rejected maps
    // been applied, even in part, the order would hold pathsList with no Dateilist after it.
    form_->keyPress(key(Key::Tab));
    EXPECT_EQ(focusName(), "Dateilist");
}

struct EscapeCase {
    const char* what;
    const char* field;
    std::function<void(Form&, Object&)> before;  // what happens to the field first
    bool reverts;  // the first Escape puts the value back; else it exits at once
};

// Escape in a field that accepts typing first drops what was typed and not
// committed; only an Escape with nothing to put back presses Exit.
TEST_F(KeyboardTest, EscapePutsATypedFieldBackBeforeItExits) {
    bindAll();
    std::vector<std::string> newValues;
    for (const char* field : {"Dateityp", "currPath"}) {
        ASSERT_TRUE(form_
                        ->bind({{field, "newValue",
                                 [&](EventInfo& e) { newValues.push_back(e.target().name()); }}})
                        .ok());
    }
    // setKeys leaves currPath out of the focus order, so this test needs a map of its own. It
    // names no first focus because every case sets the focus itself.
    KeyMap keys;
    keys.focusOrder = {"pathsList", "Dateityp", "currPath"};
    keys.cancel = "btnExit";
    ASSERT_TRUE(form_->setKeyMap(std::move(keys)).ok());
    form_->open();
    // What decides is whether uncommitted text differs from the value at the time of Escape.
    // Typing "*.TX" and then "*.*" ends at the committed value, and both commitTyped and setValue
    // drop the pending text, so in those cases there is nothing to put back.
    const std::vector<EscapeCase> cases = {
        {"typed text", "Dateityp", [](Form& f, Object& o) { f.typing(o, "*.TX"); }, true},
        {"typed into another field", "currPath", [](Form& f, Object& o) { f.typing(o, "C:\\DA"); },
         true},
        {"typed, then typed back to the value", "Dateityp",
         [](Form& f, Object& o) {
             f.typing(o, "*.TX");
             f.typing(o, "*.*");
         },
         false},
        {"typed, then committed", "Dateityp",
         [](Form& f, Object& o) {
             f.typing(o, "*.C");
             f.commitTyped(o, "*.C");
         },
         false},
        {"typed, then a method set the value", "Dateityp",
         [](Form& f, Object& o) {
             f.typing(o, "*.C");
             o.setValue("*.H");
         },
         false},
        {"nothing typed", "Dateityp", [](Form&, Object&) {}, false},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Object& field = form_->object(c.field);
        // The cases share one form and some leave another value behind, so each begins again from
        // "*.*".
        form_->commitTyped(field, "*.*");
        form_->setFocus(field);
        c.before(*form_, field);
        // Read after the case's own steps: for the committed case the value to keep is "*.C" and
        // for the one set by a method "*.H", not the "*.*" from before.
        const std::string value = field.value();
        log_.clear();
        newValues.clear();
        // Cleared last, since the commit and the case's steps may have reported changes too. Only
        // what Escape causes is to be counted.
        front_.changed.clear();

        EXPECT_TRUE(form_->keyPress(key(Key::Escape)));
        EXPECT_EQ(field.value(), value);
        EXPECT_FALSE(field.typedText().has_value());
        // Dropping typed text does not change the field's value, so no newValue may run.
        EXPECT_THAT(newValues, IsEmpty());
        if (c.reverts) {
            // The view is told to show the value again, and nothing is pressed.
            EXPECT_THAT(front_.changed, ElementsAre(c.field));
            EXPECT_THAT(log_, IsEmpty());
            EXPECT_TRUE(form_->keyPress(key(Key::Escape)));
        }
        // The whole log is not compared because it depends on the cases before: with no pointer
        // move between them, btnExit gets its mouseEnter only the first time.
        EXPECT_THAT(log_, ::testing::Contains("btnExit.mouseUp on"));
        EXPECT_EQ(focusName(), c.field);
    }
}

// Marks a press as a repeat by the toolkit's flag alone, with neither code nor time to go by.
KeyPress held(KeyPress press) {
    press.autoRepeat = true;
    return press;
}

struct HeldCase {
    const char* what;
    const char* focus;
    KeyPress press;
    std::vector<std::string> log;  // after the press and three repeats
    long selection;                // of the focused list afterwards
};

// A held key sends repeats: a double-click, a press of a control, going up
// a level, a menu or a refresh comes once per press, however the toolkit
// marks the repeats; moving and typing go on repeating.
TEST_F(KeyboardTest, AHeldKeyRepeatsOnlyWhereItMovesOrTypes) {
    bindAll();
    int refreshes = 0, ups = 0, menus = 0;
    setKeys([&] { ++refreshes; }, [&] { ++ups; });
    // Counts how often a menu is asked for. One entry is returned so that there is a menu to show,
    // and the front end's empty menuChoice means nothing is picked from it.
    form_->setMenus([&](Object&, long) {
        ++menus;
        return std::vector<MenuEntry>{{"Show", {}}};
    });
    form_->open();
    const std::vector<std::string> paths = {"C:\\",     "C:\\A\\", "C:\\B\\", "C:\\BB\\",
                                            "C:\\BC\\", "C:\\C\\", "C:\\D\\", "C:\\E\\"};
    // All lists start on row 2 of the eight paths. Down then gives 3, 4, 5, 6; a page of two rows
    // gives 4, 6, 8; and "b" goes through its three matches, 3, 4, 5, and wraps to 3 on the last
    // repeat.
    const std::vector<HeldCase> cases = {
        {"Enter", "pathsList", key(Key::Enter), {"pathsListBox.mouseDouble 2"}, 2},
        {"Alt+O",
         "pathsList",
         alt('o'),
         {"#Schalter3.mouseEnter on", "#Schalter3.mouseDown on", "#Schalter3.mouseUp on",
          "#Schalter3.mouseClick on", "#Schalter3.pushButton on", "#Schalter3.mouseExit off"},
         2},
        {"Escape",
         "pathsList",
         key(Key::Escape),
         {"btnExit.mouseEnter on", "btnExit.mouseDown on", "btnExit.mouseUp on",
          "btnExit.mouseClick on", "btnExit.mouseExit off"},
         2},
        {"F5", "pathsList", key(Key::F5), {}, 2},
        {"Backspace", "pathsList", key(Key::Backspace), {}, 2},
        {"Alt+Up", "Dateilist", KeyPress{Key::Up, "", true, 1}, {}, 2},
        {"Menu", "pathsList", key(Key::Menu), {}, 2},
        {"Down",
         "pathsList",
         key(Key::Down),
         {"pathsListBox.mouseClick 3", "pathsListBox.mouseClick 4", "pathsListBox.mouseClick 5",
          "pathsListBox.mouseClick 6"},
         6},
        {"Page Down",
         "pathsList",
         KeyPress{Key::PageDown, "", false, 2},
         {"pathsListBox.mouseClick 4", "pathsListBox.mouseClick 6", "pathsListBox.mouseClick 8"},
         8},
        {"a letter",
         "pathsList",
         typed("b"),
         {"pathsListBox.mouseClick 3", "pathsListBox.mouseClick 4", "pathsListBox.mouseClick 5",
          "pathsListBox.mouseClick 3"},
         3},
        {"Tab", "drivesList", key(Key::Tab), {}, 2},
    };
    for (Hold how : {Hold::Flagged, Hold::Unflagged, Hold::PressesOnly}) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const HeldCase& c = cases[i];
            SCOPED_TRACE(std::string(c.what) + ", " + holdName(how));
            fill(c.focus, paths, 2);
            form_->setFocus(form_->object(c.focus));
            // Ends any prefix left from the round before. Within one hold the clock moves just 30
            // ms per repeat, so a held letter still counts as the same letter typed again and
            // cycles.
            now_ += 10s;
            refreshes = ups = menus = 0;
            log_.clear();
            // Cleared after setFocus, whose own notice would otherwise stand in front of the four
            // moves expected of Tab.
            front_.focused.clear();
            // Every case has its own key code, so what the engine remembers about one key cannot
            // affect the next case.
            holdDown(c.press, 20 + static_cast<unsigned long>(i), how, 3);
            // Whatever the pressed controls did, the pointer never moved: it
            // leaves them at its next move.
            form_->pointerMove(Pointer{1400, 1900, 1}, false);
            EXPECT_EQ(log_, c.log);
            EXPECT_EQ(selection(c.focus), c.selection);
            EXPECT_EQ(refreshes, c.press.key == Key::F5 ? 1 : 0);
            EXPECT_EQ(ups,
                      c.press.key == Key::Backspace || (c.press.alt && c.press.key == Key::Up));
            EXPECT_EQ(menus, c.press.key == Key::Menu ? 1 : 0);
            if (c.press.key == Key::Tab) {
                EXPECT_THAT(front_.focused,
                            ElementsAre("pathsList", "Dateilist", "Dateityp", "drivesList"));
            }
        }
    }
    // Let go and pressed again, Enter acts again.
    log_.clear();
    form_->setFocus(form_->object("pathsList"));
    // pathsList is still on row 3, where the letter case of the last round left it; the Tab case
    // after it filled only drivesList. Of the three presses here the flagged one in the middle
    // must do nothing.
    form_->keyPress(key(Key::Enter));
    form_->keyPress(held(key(Key::Enter)));
    form_->keyPress(key(Key::Enter));
    EXPECT_THAT(log_, ElementsAre("pathsListBox.mouseDouble 3", "pathsListBox.mouseDouble 3"));
}

// One table decides which keys repeat: the moving ones, plain; every other
// key, and any key with a modifier, acts once per press, the desktop's
// Ctrl and Alt keys among them.
TEST(HeldKeyRule, OnlyThePlainMovingKeysRepeat) {
    // Changes a copy of the press in place, for fields that the short initialisers do not reach,
    // so each case stays a single expression.
    auto with = [](KeyPress press, auto change) {
        change(press);
        return press;
    };
    struct Case {
        const char* what;
        KeyPress press;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"Up", key(Key::Up), true},
        {"Down", key(Key::Down), true},
        {"Page Up", KeyPress{Key::PageUp, "", false, 9}, true},
        {"Page Down", key(Key::PageDown), true},
        {"Home", key(Key::Home), true},
        {"End", key(Key::End), true},
        {"Tab", key(Key::Tab), true},
        {"Backtab", key(Key::Backtab), true},
        {"a letter", typed("s"), true},
        {"a letter already flagged, with its key and time",
         with(typed("é"),
              [](KeyPress& p) {
                  // The flag, the code and the time belong to one event and not to the kind of
                  // key, so setting them must not change the answer.
                  p.autoRepeat = true;
                  p.code = 38;
                  p.time = 5000;
              }),
         true},
        {"Enter", key(Key::Enter), false},
        {"Escape", key(Key::Escape), false},
        {"F5", key(Key::F5), false},
        {"Backspace", key(Key::Backspace), false},
        {"Menu", key(Key::Menu), false},
        {"Alt+Up", KeyPress{Key::Up, "", true, 1}, false},
        {"Alt+Home", KeyPress{Key::Home, "", true, 1}, false},
        {"Alt+O", alt('O'), false},
        {"Ctrl+H", KeyPress{Key::Control, "H", false, 1}, false},
        {"Ctrl+Shift+N",
         with(KeyPress{Key::Control, "N", false, 1}, [](KeyPress& p) { p.shift = true; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(movesWhenHeld(c.press), c.moves);
    }
}

// Which keys are down is known from every press and release, wherever
// they went; a release the window never saw costs one press at most.
TEST_F(KeyboardTest, AnActionKeyActsOncePerPressWhereverItsReleaseWent) {
    bindAll();
    setKeys();
    form_->open();
    fill("pathsList", {"C:\\", "C:\\A\\", "C:\\B\\"}, 2);
    form_->setFocus(form_->object("pathsList"));
    constexpr unsigned long kEnter = 36;
    // Each press carries the same key code, which ties it to the releases below, and differs only
    // in its time.
    auto enter = [](unsigned long time) {
        KeyPress press = key(Key::Enter);
        press.code = kEnter;
        press.time = time;
        return press;
    };
    // Counts and empties the log in one step. It matches the line with selection 2 exactly, which
    // is why the loop below selects row 2 again before every case.
    auto doubles = [this] {
        const auto n = std::count(log_.begin(), log_.end(), "pathsListBox.mouseDouble 2");
        log_.clear();
        return n;
    };
    struct Case {
        const char* what;
        std::function<void()> keys;
        long acts;
    };
    const std::vector<Case> cases = {
        {"pressed, let go, pressed again",
         [&] {
             form_->keyPress(enter(1000));
             form_->keyRelease({kEnter, 1090});
             form_->keyPress(enter(1300));
             form_->keyRelease({kEnter, 1390});
         },
         2},
        {"its repeat kept from the message box it opened, let go there",
         [&] {
             form_->keyPress(enter(2000));
             form_->keyRelease({kEnter, 2500});
             // The release and this press share the time 2500, so they are a repeat of the press
             // at 2000. True tells the message box not to act on it; otherwise holding Enter would
             // open the box and close it at once.
             EXPECT_TRUE(form_->keyPressElsewhere(enter(2500)));
             form_->keyRelease({kEnter, 2590});
             form_->keyPress(enter(2900));
             form_->keyRelease({kEnter, 2990});
         },
         2},
        {"pressed in a message box, which it closed, then held into the list",
         [&] {
             // A fresh press belongs to the message box, hence false, but the engine still notes
             // that the key is down. Without that, the repeats reaching the list afterwards would
             // look like new presses.
             EXPECT_FALSE(form_->keyPressElsewhere(enter(3000)));
             for (unsigned long t = 3500; t < 3700; t += 33) {
                 form_->keyRelease({kEnter, t});
                 // Taken but not acted on: the key is handled, so nothing else sees it, while the
                 // expected count for the case is 0.
                 EXPECT_TRUE(form_->keyPress(enter(t)));
             }
             form_->keyRelease({kEnter, 3750});
         },
         0},
        {"let go while the window had lost the keyboard",
         [&] {
             form_->keyPress(enter(4000));
             // With the keyboard gone the release may never arrive, so the keys noted as down are
             // forgotten. The press at 4300 then counts as new although no release came.
             form_->keyboardLost();
             form_->keyPress(enter(4300));
             form_->keyRelease({kEnter, 4390});
         },
         2},
        {"its release never seen, pressed again long after",
         [&] {
             form_->keyPress(enter(5000));
             // No release came, but 4000 ms is far more than the gap between the repeats of a held
             // key, so this is a new press.
             form_->keyPress(enter(9000));
             form_->keyRelease({kEnter, 9090});
         },
         2},
        {"the same press handed on to the widget's parents",
         [&] {
             form_->keyPress(enter(10000));
             // The same code and the same time mean the same event seen again, not a repeat, so it
             // gets the same answer as the first time and both calls act.
             form_->keyPress(enter(10000));
             form_->keyRelease({kEnter, 10090});
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form_->object("pathsList").list().setSelection(2);
        log_.clear();
        c.keys();
        EXPECT_EQ(doubles(), c.acts);
    }
}

// In the typing field the repeats of its own editing keys stay its own;
// a held Escape presses nothing after the first.
TEST_F(KeyboardTest, AHeldKeyInTheTypingFieldKeepsItsEditing) {
    bindAll();
    setKeys();
    form_->open();
    form_->setFocus(form_->object("Dateityp"));
    // The repeats are flagged but no first press was sent. Keys that belong to the field are still
    // handed to it, so that holding one goes on editing.
    EXPECT_FALSE(form_->keyPress(held(key(Key::Enter))));
    EXPECT_FALSE(form_->keyPress(held(typed("x"))));
    EXPECT_FALSE(form_->keyPress(held(key(Key::Home))));
    // Escape and Alt+O are the engine's even here, so their repeats are taken and dropped. If they
    // were passed on, the field would receive keys that are not meant for it.
    EXPECT_TRUE(form_->keyPress(held(key(Key::Escape))));
    EXPECT_TRUE(form_->keyPress(held(alt('o'))));
    EXPECT_THAT(log_, IsEmpty());
}

}  // namespace
}  // namespace trovix::engine::testing
