// What the engine routes beyond clicks and the focus: typed text that is not
// committed yet, fields whose typed text is a command, one level up, item
// menus on the right button and the Menu key, and the status line's ranks.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/engine/status_line.h"
#include "tests/engine/engine_fixture.h"

namespace trovix::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives a form with key presses, typed text and menu requests, then reads two records: log_,
// written by the bound methods, and front_.calls, what the form asked of the front end. SetUp
// binds the methods, installs the key map, fills a three-row list, opens the form and empties both
// records, so a test starts with row 1 selected and currPath showing C:\DIR1\. Tests that need a
// command field add one with commandField. The StatusLineRule tests use no form and call a
// StatusLine directly.
class CommandsTest : public EngineTest {
protected:
    void SetUp() override {
        // List events are bound on pathsListBox, the field that holds the list, so the tests look
        // for them under that name and not under pathsList.
        bindOk({logged("pathsListBox", "mouseDown"), logged("pathsListBox", "mouseClick"),
                logged("pathsListBox", "mouseDouble"), logged("pathsListBox", "newValue"),
                logged("currPath", "newValue"), logged("Dateityp", "newValue"),
                logged("btnExit", "mouseUp")});
        KeyMap keys;
        // A test that sets no focus finds it on pathsList, the first name here, and Tab from
        // currPath goes on to Dateityp.
        keys.focusOrder = {"pathsList", "currPath", "Dateityp"};
        keys.cancel = "btnExit";
        // The two log lines bracket the write: a newValue between them would show that up was not
        // run as a method.
        keys.up = [this] {
            log_.push_back("up");
            // Raised inside: it waits until up has ended.
            form_->object("Dateityp").setValue("*.up");
            log_.push_back("up ends");
        };
        ASSERT_TRUE(form_->setKeyMap(std::move(keys)).ok());
        form_->object("pathsList").list().setCount(3);
        // Rows count from 1 and setValue writes the selected one, so i = 2 selects row 2 and gives
        // it C:\DIR2\. The loop ends on row 3, which is why row 1 is selected again below.
        for (long i = 1; i <= 3; ++i) {
            form_->object("pathsList").list().setSelection(i);
            form_->object("pathsList").list().setValue("C:\\DIR" + std::to_string(i) + "\\");
        }
        form_->object("pathsList").list().setSelection(1);
        form_->object("currPath").setValue("C:\\DIR1\\");
        form_->open();
        // Cleared after opening, so that nothing from the setup counts in a test. front_.changed
        // is not cleared here; a test that reads it must do so itself.
        log_.clear();
        front_.calls.clear();
    }
    // Returns what keyPress returns: true when the form took the key, false when it is left to the
    // view. The press is not marked as a repeat; a test of held keys builds its own KeyPress.
    bool press(Key k, bool alt = false) { return form_->keyPress(KeyPress{k, "", alt, 1}); }
    // Makes currPath a command field whose commit records each text in asked and answers accept.
    // The command keeps the pointer, so the vector must outlive the last key that can commit.
    void commandField(std::vector<std::string>* asked, bool accept) {
        TypedCommand command;
        command.commit = [this, asked, accept](const std::string& text) {
            asked->push_back(text);
            // An accepting commit writes the value itself; a refusing one only records the text,
            // and the field's value stays as it was.
            if (accept)
                form_->object("currPath").setValue(text);
            return accept;
        };
        command.complete = [](const std::string& text) -> std::optional<std::string> {
            if (text == "C:\\D")
                return std::string("C:\\DIR1\\");
            return std::nullopt;
        };
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(form_->setTypedCommand("currPath", std::move(command)).ok());
    }
};

TEST_F(CommandsTest, ACommandFieldCommitsOnEnterOnlyAndKeepsARefusedText) {
    std::vector<std::string> asked;
    commandField(&asked, false);
    Object& field = form_->object("currPath");
    form_->setFocus(field);

    // Nothing typed: Enter asks for what the field shows.
    EXPECT_TRUE(press(Key::Enter));
    // Typed text is kept beside the value: typedText() changes at once, while value() waits for a
    // commit.
    form_->typing(field, "C:\\NOPE");
    EXPECT_EQ(field.typedText(), "C:\\NOPE");
    EXPECT_EQ(field.value(), "C:\\DIR1\\");
    // Leaving keeps the text typed, committing nothing.
    form_->leaveTyped(field, "C:\\NOPE");
    // The text survived leaveTyped, so this Enter commits C:\NOPE and not the shown value, as the
    // first Enter did.
    EXPECT_TRUE(press(Key::Enter));
    EXPECT_THAT(asked, ElementsAre("C:\\DIR1\\", "C:\\NOPE"));
    EXPECT_EQ(field.typedText(), "C:\\NOPE");
    EXPECT_EQ(field.value(), "C:\\DIR1\\");
    // Each refusal asks the front end to select the field's text, so two Enters give two calls,
    // the first of them with nothing typed.
    EXPECT_THAT(front_.calls, ElementsAre("selectTyped currPath", "selectTyped currPath"));
    EXPECT_THAT(log_, IsEmpty());  // no newValue: the value never changed
}

TEST_F(CommandsTest, AnAcceptedCommandShowsTheValueAgain) {
    std::vector<std::string> asked;
    commandField(&asked, true);
    Object& field = form_->object("currPath");
    form_->setFocus(field);
    form_->typing(field, "C:\\DIR2\\");
    EXPECT_TRUE(press(Key::Enter));
    EXPECT_FALSE(field.typedText().has_value());
    EXPECT_EQ(field.value(), "C:\\DIR2\\");
    EXPECT_THAT(log_, ElementsAre("currPath.newValue"));

    // The same value written again still drops what was typed.
    form_->typing(field, "C:\\DIR2\\");
    EXPECT_TRUE(press(Key::Enter));
    EXPECT_FALSE(field.typedText().has_value());
}

TEST_F(CommandsTest, TabCompletesAFieldsTextOrMovesTheFocus) {
    std::vector<std::string> asked;
    commandField(&asked, true);
    Object& field = form_->object("currPath");
    form_->setFocus(field);
    form_->typing(field, "C:\\D");
    EXPECT_TRUE(press(Key::Tab));
    EXPECT_EQ(form_->focus(), &field);
    // The completion replaces the typed text only and keeps the focus in the field; it is still
    // uncommitted.
    EXPECT_EQ(field.typedText(), "C:\\DIR1\\");
    EXPECT_TRUE(press(Key::Tab));  // nothing further to complete
    EXPECT_EQ(form_->focus()->name(), "Dateityp");
    // The command would accept anything, so an empty list proves that neither completing nor
    // tabbing away commits.
    EXPECT_THAT(asked, IsEmpty());
}

TEST_F(CommandsTest, EscapePutsBackAnyTypingFieldAndOtherwisePressesCancel) {
    for (const char* name : {"Dateityp", "currPath"}) {
        SCOPED_TRACE(name);
        Object& field = form_->object(name);
        const std::string before = field.value();
        form_->setFocus(field);
        form_->typing(field, "typed");
        // Cleared late, so that the check below sees only what Escape itself reports as changed.
        front_.changed.clear();
        EXPECT_TRUE(press(Key::Escape));
        EXPECT_FALSE(field.typedText().has_value());
        EXPECT_EQ(field.value(), before);
        EXPECT_THAT(front_.changed, ElementsAre(name));  // the view shows the value again
        // While text is pending, Escape stops at dropping it and does not reach btnExit as well.
        EXPECT_THAT(log_, IsEmpty());
    }
    // Nothing is typed any more, so this Escape goes to the key map's cancel object and runs its
    // mouseUp.
    EXPECT_TRUE(press(Key::Escape));
    EXPECT_THAT(log_, ElementsAre("btnExit.mouseUp"));
}

TEST_F(CommandsTest, APlainFieldCommitsItsTextOnLeaving) {
    Object& field = form_->object("Dateityp");
    form_->setFocus(field);
    form_->typing(field, "*.txt");
    EXPECT_FALSE(press(Key::Enter));  // the view's Enter commits it, as leaving does
    // Without a TypedCommand, leaving commits: the value goes from empty to *.txt and raises one
    // newValue. A command field would keep the text uncommitted here.
    form_->leaveTyped(field, "*.txt");
    EXPECT_EQ(field.value(), "*.txt");
    EXPECT_FALSE(field.typedText().has_value());
    EXPECT_THAT(log_, ElementsAre("Dateityp.newValue"));
}

TEST_F(CommandsTest, BackspaceOnAListAndAltUpAnywhereRunUpAsAMethod) {
    struct Case {
        const char* name;
        const char* focus;
        Key key;
        bool alt;
        // Serves twice: as the expected answer of press and as whether the key map's up must
        // appear in the log.
        bool up;
    };
    for (const Case& c :
         {Case{"Backspace on a list", "pathsList", Key::Backspace, false, true},
          Case{"Backspace in a field edits it", "currPath", Key::Backspace, false, false},
          Case{"Alt+Up in a field", "currPath", Key::Up, true, true},
          Case{"Alt+Up on a list", "pathsList", Key::Up, true, true}}) {
        SCOPED_TRACE(c.name);
        log_.clear();
        // An earlier case leaves *.up in Dateityp, and writing the same value again raises no
        // newValue. Emptying it makes the write in up a change each time; the second clear drops
        // whatever the emptying logged.
        form_->object("Dateityp").setValue("");
        log_.clear();
        form_->setFocus(form_->object(c.focus));
        EXPECT_EQ(press(c.key, c.alt), c.up);
        if (c.up) {
            EXPECT_THAT(log_, ElementsAre("up", "up ends", "Dateityp.newValue"));
        } else {
            EXPECT_THAT(log_, IsEmpty());
        }
        // The key itself must not move the list's selection; up here leaves the list alone.
        EXPECT_EQ(form_->object("pathsList").list().selection(), 1);
    }
}

// Going up stands for a double-click on the parent's entry: held down, it
// goes up once per press, not a level for each repeat.
TEST_F(CommandsTest, AHeldBackspaceOrAltUpGoesUpOnce) {
    struct Case {
        const char* name;
        const char* focus;
        Key key;
        bool alt;
    };
    for (const Case& c : {Case{"Backspace on a list", "pathsList", Key::Backspace, false},
                          Case{"Alt+Up on a list", "pathsList", Key::Up, true},
                          Case{"Alt+Up in a field", "currPath", Key::Up, true}}) {
        SCOPED_TRACE(c.name);
        form_->setFocus(form_->object(c.focus));
        log_.clear();
        EXPECT_TRUE(press(c.key, c.alt));
        // With the first press this makes four key events for one held key, of which only the
        // first may run up.
        for (int i = 0; i < 3; ++i) {
            KeyPress repeat{c.key, "", c.alt, 1};
            repeat.autoRepeat = true;
            form_->keyPress(repeat);
        }
        // Counts up alone, not the whole log: Dateityp holds *.up after the first case, so later
        // cases raise no newValue.
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "up"), 1);
        EXPECT_EQ(form_->object("pathsList").list().selection(), 1);
    }
}

TEST_F(CommandsTest, ARightPressOffersTheItemsMenuAndSelectsNothing) {
    std::vector<std::string> ran;
    // Builds the entries for the row asked about. row is copied into the action because that runs
    // after this function has returned, while list is an object of the form and lives on.
    form_->setMenus([&](Object& list, long row) {
        return std::vector<MenuEntry>{
            {"Show", [&, row] { ran.push_back(list.name() + " " + std::to_string(row)); }},
            {"Up", [&] {
                 form_->object("Dateityp").setValue("*.menu");
                 ran.push_back("after setValue");
             }}};
    });
    // Closed unchosen: nothing runs, nothing is selected or clicked.
    form_->pointerMenu(onPathsRow(3));
    EXPECT_THAT(front_.calls, ElementsAre("menu pathsList 3 at pointer [Show] [Up]"));
    EXPECT_THAT(ran, IsEmpty());
    EXPECT_THAT(log_, IsEmpty());
    // The menu was for row 3, yet row 1 stays selected: an entry learns its row from the argument,
    // not from the selection.
    EXPECT_EQ(form_->object("pathsList").list().selection(), 1);
    EXPECT_EQ(form_->focus()->name(), "pathsList");

    // The choice counts from 0 in the order of the entries, so 0 is Show and 1 is Up.
    front_.menuChoice = 0;
    form_->pointerMenu(onPathsRow(2));
    EXPECT_THAT(ran, ElementsAre("pathsList 2"));
    // An entry's action is a method: what it raises comes after it.
    front_.menuChoice = 1;
    form_->pointerMenu(onPathsRow(2));
    EXPECT_THAT(ran, ElementsAre("pathsList 2", "after setValue"));
    EXPECT_THAT(log_, ElementsAre("Dateityp.newValue"));

    // Where no item lies, and off any list, there is no menu.
    front_.calls.clear();
    // The same point as onPathsRow uses, but with no row: the row in the Pointer decides, not the
    // position alone.
    form_->pointerMenu(Pointer{1400, 1900, std::nullopt});
    form_->pointerMenu(kOnCurrPath);
    EXPECT_THAT(front_.calls, IsEmpty());

    // The Menu key: the menu of the focused list's selected item.
    form_->setFocus(form_->object("pathsList"));
    // Still 1 from above; left so, the Menu key would run Up again.
    front_.menuChoice.reset();
    EXPECT_TRUE(press(Key::Menu));
    // "at item" means that the form passed no pointer position. The row is 1, since the menus on
    // rows 3 and 2 never moved the selection.
    EXPECT_THAT(front_.calls, ElementsAre("menu pathsList 1 at item [Show] [Up]"));
}

TEST_F(CommandsTest, OpenItemIsTheDoubleClickOnThatItem) {
    // Its first click selects the item and clicks it; on the selected item
    // there is nothing to select.
    form_->openItem(form_->object("pathsList"), 3);
    EXPECT_EQ(form_->object("pathsList").list().selection(), 3);
    EXPECT_THAT(log_, ElementsAre("pathsListBox.newValue", "pathsListBox.mouseClick",
                                  "pathsListBox.mouseDouble"));
    log_.clear();
    form_->openItem(form_->object("pathsList"), 3);
    EXPECT_THAT(log_, ElementsAre("pathsListBox.mouseDouble"));
    log_.clear();
    form_->openItem(form_->object("pathsList"), 4);  // no such item
    EXPECT_THAT(log_, IsEmpty());
}

TEST(StatusLineRule, ADetailNeverHidesAFreshMessage) {
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    StatusLine line;
    // The line reads the test's own variable, so time moves only when a step adds to it.
    line.setClock([&] { return now; });

    // after is added to the clock before the step acts. changes is checked for details only, since
    // a message always takes the line.
    struct Step {
        const char* what;
        std::chrono::milliseconds after;
        bool isDetail;
        std::string text;
        bool changes;
        std::string shown;
    };
    // The message comes at 200 ms. At 5100 ms it is 4900 ms old and holds back a detail; at 5200
    // ms it is 5000 ms old and gives way.
    const std::vector<Step> steps = {
        {"a detail on an empty line", 0ms, true, "A.TXT  1 byte", true, "A.TXT  1 byte"},
        {"the next detail replaces it", 100ms, true, "B.TXT  2 bytes", true, "B.TXT  2 bytes"},
        {"a message replaces a detail", 100ms, false, "Cannot open", true, "Cannot open"},
        {"a detail waits while it is fresh", 4900ms, true, "C.TXT  3 bytes", false, "Cannot open"},
        {"nothing takes no message away", 0ms, true, "", false, "Cannot open"},
        {"once stale a detail replaces it", 100ms, true, "C.TXT  3 bytes", true, "C.TXT  3 bytes"},
        {"nothing takes a detail away", 0ms, true, "", true, ""},
        {"and again changes nothing", 0ms, true, "", false, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        now += s.after;
        if (s.isDetail) {
            EXPECT_EQ(line.detail(s.text), s.changes);
        } else {
            line.message(s.text);
        }
        EXPECT_EQ(line.text(), s.shown);
    }
}

// A message withdrawn goes only while the line still shows it: never a
// later message, never a detail.
TEST(StatusLineRule, AWithdrawnMessageGoesOnlyWhileItStillShows) {
    StatusLine line;
    line.message("The pattern a/b is refused");
    // withdraw compares its text with the one shown; a different text changes nothing and returns
    // false.
    EXPECT_FALSE(line.withdraw("No file is listed"));
    EXPECT_EQ(line.text(), "The pattern a/b is refused");
    EXPECT_TRUE(line.withdraw("The pattern a/b is refused"));
    EXPECT_EQ(line.text(), "");
    EXPECT_FALSE(line.withdraw("The pattern a/b is refused"));

    line.message("The pattern a/b is refused");
    line.message("Cannot read C:\\X\\");
    // The later message replaced the first, so the first can no longer be withdrawn and the later
    // one stays.
    EXPECT_FALSE(line.withdraw("The pattern a/b is refused"));
    EXPECT_EQ(line.text(), "Cannot read C:\\X\\");

    // A withdrawn message no longer holds back a detail.
    line.message("No file is listed");
    EXPECT_FALSE(line.detail("A.TXT  1 byte"));
    EXPECT_TRUE(line.withdraw("No file is listed"));
    EXPECT_TRUE(line.detail("A.TXT  1 byte"));
    // The text matches but was set as a detail, and withdraw takes back messages only.
    EXPECT_FALSE(line.withdraw("A.TXT  1 byte"));
    EXPECT_EQ(line.text(), "A.TXT  1 byte");
}

}  // namespace
}  // namespace trovix::engine::testing

namespace trovix::engine::testing {
namespace {

KeyPress held(KeyPress press) {
    press.autoRepeat = true;
    return press;
}

KeyPress ctrl(char letter, bool shift = false) {
    KeyPress k{Key::Control, std::string(1, letter), false, 1};
    k.shift = shift;
    return k;
}

TEST(Shortcuts, AKeyGoesByItsName) {
    KeyPress altHome{Key::Home, "", true, 1};
    KeyPress home{Key::Home, "", false, 1};
    KeyPress altH{Key::Text, "h", true, 1};
    EXPECT_EQ(shortcutName(ctrl('h')), "Ctrl+H");
    EXPECT_EQ(shortcutName(ctrl('N', true)), "Ctrl+Shift+N");
    EXPECT_EQ(shortcutName(altHome), "Alt+Home");
    EXPECT_EQ(shortcutName(home), std::nullopt);
    EXPECT_EQ(shortcutName(altH), std::nullopt);
}

// The form's shortcuts act wherever the focus is, a list or a typing field,
// once per press; a Ctrl key the form gives no meaning stays a typing
// field's own (Ctrl+A, Ctrl+V), held or not.
TEST_F(CommandsTest, ShortcutsActOncePerPressWhereverTheFocusIs) {
    KeyMap keys;
    keys.focusOrder = {"pathsList", "currPath", "Dateityp"};
    keys.shortcuts = {
        {"Ctrl+H", [this] { log_.push_back("hidden"); }},
        {"Ctrl+Shift+N",
         [this] {
             log_.push_back("new folder");
             form_->object("Dateityp").setValue("*.new");  // waits for the shortcut's end
             log_.push_back("new folder ends");
         }},
        {"Alt+Home", [this] { log_.push_back("home"); }},
        {"Ctrl+L", [this] { form_->selectText(form_->object("currPath")); }},
    };
    ASSERT_TRUE(form_->setKeyMap(std::move(keys)).ok());
    for (const char* focus : {"pathsList", "Dateityp"}) {
        SCOPED_TRACE(focus);
        form_->setFocus(form_->object(focus));
        form_->object("Dateityp").setValue("*.*");
        log_.clear();
        EXPECT_TRUE(form_->keyPress(ctrl('H')));
        EXPECT_TRUE(form_->keyPress(held(ctrl('H'))));
        EXPECT_TRUE(form_->keyPress(held(ctrl('H'))));
        EXPECT_TRUE(form_->keyPress(ctrl('N', true)));
        EXPECT_TRUE(form_->keyPress(held(ctrl('N', true))));
        EXPECT_TRUE(form_->keyPress(KeyPress{Key::Home, "", true, 1}));
        EXPECT_TRUE(form_->keyPress(ctrl('H')));
        EXPECT_THAT(log_, ElementsAre("hidden", "new folder", "new folder ends",
                                      "Dateityp.newValue", "home", "hidden"));
    }
    // Ctrl+N without Shift is no shortcut of the form.
    log_.clear();
    EXPECT_FALSE(form_->keyPress(ctrl('N')));
    EXPECT_FALSE(form_->keyPress(ctrl('A')));
    EXPECT_FALSE(form_->keyPress(held(ctrl('A'))));
    EXPECT_THAT(log_, IsEmpty());

    // Ctrl+L: the chosen path takes the focus with its text selected, also
    // when it has it already.
    front_.calls.clear();
    EXPECT_TRUE(form_->keyPress(ctrl('L')));
    EXPECT_EQ(form_->focus()->name(), "currPath");
    EXPECT_TRUE(form_->keyPress(ctrl('L')));
    EXPECT_THAT(front_.calls, ElementsAre("selectText currPath", "selectText currPath"));
}

// Disabled entries, separators and submenus reach the front end; an entry
// is chosen by its place among those that can be, and a disabled one never
// acts, whatever the front end answers.
TEST_F(CommandsTest, AMenuHoldsSeparatorsDisabledEntriesAndSubmenus) {
    std::vector<std::string> ran;
    form_->setMenus([&](Object&, long) {
        auto run = [&](std::string what) { return [&ran, what] { ran.push_back(what); }; };
        return std::vector<MenuEntry>{
            {"Home", run("home"), true, "Alt+Home"},
            {"Gone", run("gone"), false},
            {},
            MenuEntry::opening("Remove", {{"One", run("remove one")}, {"Two", run("remove two")}}),
            {"Last", run("last")},
        };
    });
    front_.menuChoice = 0;
    form_->pointerMenu(onPathsRow(2));
    EXPECT_THAT(front_.calls,
                ElementsAre("menu pathsList 2 at pointer [Home] [Gone (off)] | [Remove > [One] "
                            "[Two]] [Last]"));
    for (const std::size_t choice : {1u, 2u, 3u, 4u, 5u}) {
        front_.menuChoice = choice;
        form_->pointerMenu(onPathsRow(2));
    }
    EXPECT_THAT(ran, ElementsAre("home", "remove one", "remove two", "last"));
}

}  // namespace
}  // namespace trovix::engine::testing
