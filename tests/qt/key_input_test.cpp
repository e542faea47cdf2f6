// Real Qt key input reaches the engine, which moves the focus and makes
// the same events as the pointer; the widgets follow the engine's focus;
// long steps show the busy cursor.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>
#include <set>

#include "host/qt/key_input.h"
#include "host/qt/look.h"
#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

// Typed on the window, as the keyboard types: to its focus widget.
void typeKeys(QWindow* window, const char* text) {
    // The loop ends at the closing NUL. Each character goes out as a press and a release on the
    // window, so Qt itself picks the widget that gets it.
    for (; *text; ++text)
        QTest::keyClick(window, *text);
}

// Two lists, a button and a typing box, with the events each makes recorded. Focus starts on
// pathsList, the second in the focus order, so one Tab reaches Dateilist and two reach the box
// Dateityp. The tests count their Tabs from there.
class KeyInputTest : public QtWindowTest {
protected:
    void SetUp() override {
        fillList("pathsList", 4);
        fillList("Dateilist", 3);
        record("pathsListBox", {"mouseClick", "mouseDouble"});
        record("Dateilistbox", {"mouseClick"});
        record("btnExit", {"mouseDown", "mouseUp"});
        record("Dateityp", {"newValue"});
        show();
        engine::KeyMap keys;
        keys.focusOrder = {"drivesList", "pathsList", "Dateilist", "Dateityp"};
        keys.firstFocus = "pathsList";
        // Escape ends up here: the tests expect it as a mouseDown and a mouseUp of btnExit.
        keys.cancel = "btnExit";
        keys.refresh = [this] { ++refreshed; };
        ASSERT_TRUE(form->setKeyMap(std::move(keys)).ok());
        window.activateWindow();
        // Activation comes from the window system some time after the request, and until then
        // QApplication::focusWidget() may be null. A failure here keeps the test's body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget* listWidget(const char* list) { return window.page()->listView(object(list)); }
    // The key is sent to the window, not to a widget, so that Qt's own routing to the focus widget
    // is tested too.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(window.windowHandle(), k, mods);
    }
    int refreshed = 0;
};

TEST_F(KeyInputTest, KeysReachTheFocusedListAndTabMovesTheWidgetFocus) {
    EXPECT_EQ(QApplication::focusWidget(), listWidget("pathsList"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    // Each Down selects the next item, counted from 1, and reports it as a click: 1, then 2.
    // Return makes a double-click on item 2 with no further click before it.
    const std::vector<Recorded> expected = {{"pathsListBox", "mouseClick", 1, false},
                                            {"pathsListBox", "mouseClick", 2, false},
                                            {"pathsListBox", "mouseDouble", 2, false}};
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(object("pathsList").list().selection(), 2);

    key(Qt::Key_Tab);
    EXPECT_EQ(form->focus(), &object("Dateilist"));
    EXPECT_EQ(QApplication::focusWidget(), listWidget("Dateilist"));
    // Dateilist has three items, so End selects item 3. The last click must also name this list's
    // box, which shows that the keys went over with the focus.
    key(Qt::Key_End);
    EXPECT_EQ(recordedOf("mouseClick").back().object, "Dateilistbox");
    EXPECT_EQ(object("Dateilist").list().selection(), 3);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), listWidget("pathsList"));
    key(Qt::Key_F5);
    EXPECT_EQ(refreshed, 1);
}

// Left and Backspace belong to the box while it has the focus; Return, F5 and Escape go on to the
// engine.
TEST_F(KeyInputTest, TheTypingBoxEditsItsTextAndLeavesTheOtherKeysToTheEngine) {
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    QLineEdit* box = window.page()->typingBox(object("Dateityp"));
    ASSERT_EQ(QApplication::focusWidget(), box);
    typeKeys(window.windowHandle(), "*.c");
    // The cursor stands after the c. Left puts it between the dot and the c, and Backspace takes
    // the dot: "*.c" becomes "*c".
    key(Qt::Key_Left);
    key(Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("*c"));
    // No list took Left or Backspace for itself, though Backspace is a key the engine knows as
    // well.
    EXPECT_TRUE(recordedOf("mouseClick").empty());
    key(Qt::Key_Return);
    EXPECT_EQ(object("Dateityp").value(), "*c");

    // F5 in the box first takes what it holds.
    key(Qt::Key_End);
    // End before this makes sure that the d goes after the c, whatever place the edit above left
    // the cursor in: "*cd", not "*dc".
    typeKeys(window.windowHandle(), "d");
    key(Qt::Key_F5);
    EXPECT_EQ(object("Dateityp").value(), "*cd");
    EXPECT_EQ(refreshed, 1);

    // F5 has just committed "*cd", so the box holds nothing uncommitted and this Escape goes
    // straight to the cancel button.
    key(Qt::Key_Escape);
    const std::vector<Recorded> exit = {{"btnExit", "mouseDown", 0, true},
                                        {"btnExit", "mouseUp", 0, true}};
    // The newValue events of the box are in the record too, so the button's events are picked out
    // by name and each compared by itself.
    EXPECT_EQ(recordedOf("mouseDown"), std::vector<Recorded>{exit[0]});
    EXPECT_EQ(recordedOf("mouseUp"), std::vector<Recorded>{exit[1]});
}

// Escape first takes back what stands typed in the box; the pattern
// committed before stays, and no newValue comes.
TEST_F(KeyInputTest, EscapeInTheTypingBoxPutsTheCommittedTextBackFirst) {
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    QLineEdit* box = window.page()->typingBox(object("Dateityp"));
    ASSERT_EQ(QApplication::focusWidget(), box);
    typeKeys(window.windowHandle(), "*.c");
    key(Qt::Key_Return);
    ASSERT_EQ(object("Dateityp").value(), "*.c");
    // Return left the focus in the box and the cursor at the end, so typing goes on from "*.c" to
    // "*.cpp".
    typeKeys(window.windowHandle(), "pp");
    ASSERT_EQ(box->text(), QStringLiteral("*.cpp"));
    // Committing "*.c" may have left events behind. The record starts afresh so that the checks
    // below see only what the two Escapes make.
    recorded.clear();

    key(Qt::Key_Escape);
    EXPECT_EQ(box->text(), QStringLiteral("*.c"));
    EXPECT_EQ(object("Dateityp").value(), "*.c");
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(QApplication::focusWidget(), box);
    // The text is the committed one again, so the second Escape has nothing to take back and
    // reaches btnExit.
    key(Qt::Key_Escape);
    EXPECT_EQ(recordedOf("mouseUp").size(), 1u);
    EXPECT_TRUE(recordedOf("newValue").empty());
}

// The repeats a held key sends: Enter acts once, Down goes on.
TEST_F(KeyInputTest, AHeldEnterDoubleClicksOnceAndAHeldDownKeepsMoving) {
    // Sends four presses in all: a first one and three that carry Qt's auto-repeat flag. No
    // release comes between them, and the events go straight to the widget that has the focus at
    // the start.
    auto hold = [](Qt::Key k) {
        QWidget* focus = QApplication::focusWidget();
        QKeyEvent first(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(focus, &first);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(focus, &repeat);
        }
    };
    hold(Qt::Key_Return);
    EXPECT_EQ(recordedOf("mouseDouble").size(), 1u);
    hold(Qt::Key_Down);
    // All four presses count for Down. The list has four items and nothing selected at first, so
    // the selection goes 1, 2, 3, 4.
    EXPECT_EQ(recordedOf("mouseClick").size(), 4u);
    EXPECT_EQ(object("pathsList").list().selection(), 4);
}

// On a busy machine Qt marks no repeat: X's repeats come as a release and
// a press of the same key at the same time, which the engine sees, also
// when they go to a message box the first press opened.
TEST_F(KeyInputTest, RepeatsTheToolkitDidNotMarkAreKnownByTheKeysTime) {
    constexpr quint32 kEnterCode = 36;
    auto send = [](QWidget* to, QEvent::Type type, quint32 time) {
        // This constructor takes the native scan code and leaves the auto-repeat flag false, so
        // only the time set below can tell a repeat from a new press.
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, kEnterCode, 0, 0, QString());
        event.setTimestamp(time);
        QApplication::sendEvent(to, &event);
    };
    // For a start of 1000: a press at 1000, then a release and a press together at 1500, 1533,
    // 1566 and 1599, and a last release at 1640 with no press beside it. That makes five presses
    // for one held key.
    auto holdOn = [&](QWidget* to, quint32 from) {
        send(to, QEvent::KeyPress, from);
        for (quint32 t = from + 500; t < from + 600; t += 33) {
            send(to, QEvent::KeyRelease, t);
            send(to, QEvent::KeyPress, t);
        }
        send(to, QEvent::KeyRelease, from + 640);
    };
    holdOn(QApplication::focusWidget(), 1000);
    EXPECT_EQ(recordedOf("mouseDouble").size(), 1u);

    // The box the first press opened gets none of its repeats; a press of
    // its own closes it.
    QMessageBox box(QMessageBox::Information, "Trovix", "A message", QMessageBox::Ok, &window);
    // show() returns at once, where exec() would wait here for the box to close and the test could
    // send nothing.
    box.show();
    QWidget* ok = box.button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    // The first press goes to the list and its repeats to the OK button, as when the focus changes
    // under a held key. The state of the key must therefore be kept across widgets, not in each
    // one.
    send(window.page()->listView(object("pathsList")), QEvent::KeyPress, 3000);
    for (quint32 t = 3500; t < 3600; t += 33) {
        send(ok, QEvent::KeyRelease, t);
        send(ok, QEvent::KeyPress, t);
    }
    EXPECT_TRUE(box.isVisible());
    send(ok, QEvent::KeyRelease, 3640);
    // This press comes 360 ms after the last release, not at the same time, so it is a new one and
    // may close the box.
    send(ok, QEvent::KeyPress, 4000);
    send(ok, QEvent::KeyRelease, 4090);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(KeyInputTest, AClickOnAListGivesItTheFocus) {
    QListView* files = window.page()->listView(object("Dateilist"));
    const QRect row = files->visualRect(files->model()->index(1, 0));
    // The row's centre is a point in the list's viewport, while the click is sent to the window,
    // so the point has to be converted first.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      inWindow(files->viewport(), row.center()));
    EXPECT_EQ(form->focus(), &object("Dateilist"));
    EXPECT_EQ(QApplication::focusWidget(), files);
    // Row 1 is item 2, so the click selected item 2 and Down moves on to item 3.
    key(Qt::Key_Down);
    EXPECT_EQ(object("Dateilist").list().selection(), 3);
}

// Focus that Qt moves by itself (activating the window, say) moves the
// engine's too, so that the keys go where the focus is seen.
TEST_F(KeyInputTest, TheEngineFollowsFocusThatQtMoves) {
    // The focus is set on the widget directly, with no key or click that the engine could have
    // learned it from.
    window.page()->typingBox(object("Dateityp"))->setFocus();
    EXPECT_EQ(form->focus(), &object("Dateityp"));
    listWidget("Dateilist")->setFocus();
    EXPECT_EQ(form->focus(), &object("Dateilist"));
    key(Qt::Key_Down);
    EXPECT_EQ(recordedOf("mouseClick").back().object, "Dateilistbox");
}

// The list with the focus marks its selected item with a dotted frame.
TEST_F(KeyInputTest, TheFocusedListMarksItsSelectedItem) {
    object("Dateilist").list().setSelection(1);
    object("pathsList").list().setSelection(1);
    // Gives the different colours along the top line of the first item, where the frame would run.
    // A plain edge gives a set of one, and a dotted one adds white.
    auto rowEdge = [this](const char* list) {
        QListView* view = window.page()->listView(object(list));
        const QImage image = view->viewport()->grab().toImage();
        const QRect row = view->visualRect(view->model()->index(0, 0));
        std::set<QRgb> colours;
        for (int x = row.left(); x < row.right(); ++x)
            colours.insert(image.pixel(x, row.top()) | 0xff000000u);
        // The alpha bits were forced to opaque above, so that the pixels compare equal to the
        // values of QColor::rgb() and qRgb().
        return colours;
    };
    const std::set<QRgb> navy = {qt::kSelection.rgb()};
    EXPECT_EQ(rowEdge("Dateilist"), navy);
    EXPECT_GT(rowEdge("pathsList").count(qRgb(255, 255, 255)), 0u);
    key(Qt::Key_Tab);
    EXPECT_EQ(rowEdge("pathsList"), navy);
    EXPECT_GT(rowEdge("Dateilist").count(qRgb(255, 255, 255)), 0u);
}

// What the cursor was while a method ran, and after.
class BusyCursorTest : public QtWindowTest {
protected:
    // Qt returns null when no override cursor is set, which counts here as the normal arrow.
    static Qt::CursorShape shape() {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    }
    // The handler notes the cursor at the moment it runs, so during holds one entry for each bound
    // event, in the order the events came.
    engine::Binding noting(const std::string& object, const std::string& event) {
        return {object, event, [this, event](engine::EventInfo&) { during.push_back(shape()); }};
    }
    std::vector<Qt::CursorShape> during;
};

TEST_F(BusyCursorTest, ShowsWhileADoubleClickAPatternOrEnterRunsAndNotAfter) {
    fillList("pathsList", 3);
    ASSERT_TRUE(form->bind({noting("pathsListBox", "mouseDouble"),
                            noting("pathsListBox", "mouseClick"), noting("Dateityp", "newValue")})
                    .ok());
    show();
    // The focus order holds just these two, so a single Tab goes from the list to the typing box.
    ASSERT_TRUE(
        form->setKeyMap(engine::KeyMap{{"pathsList", "Dateityp"}, "", "", {}, {}, {}, {}}).ok());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QListView* paths = window.page()->listView(object("pathsList"));
    const QPoint row =
        inWindow(paths->viewport(), paths->visualRect(paths->model()->index(0, 0)).center());

    // QTest sends the first click of the pair as well, so this one call makes two entries: the
    // arrow for the click and the wait cursor for the double-click.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, row);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    typeKeys(window.windowHandle(), "*.x");
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    // The click of the double-click, the double-click, Enter, the pattern.
    const std::vector<Qt::CursorShape> expected = {Qt::ArrowCursor, Qt::WaitCursor, Qt::WaitCursor,
                                                   Qt::WaitCursor};
    EXPECT_EQ(during, expected);
    // Overrides are a stack in Qt, and null means that each one set during the steps was also
    // taken off.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BusyCursorTest, AMessageBoxInTheMiddleOfAStepHasTheNormalCursor) {
    fillList("pathsList", 3);
    // Starts as a shape that the check below does not accept, so the test fails if the box never
    // appears.
    Qt::CursorShape inBox = Qt::BusyCursor;
    ASSERT_TRUE(form->bind({{"pathsListBox", "mouseDouble",
                             [&](engine::EventInfo&) {
                                 during.push_back(shape());
                                 form->msgInfo("File not found", "C:\\X.TXT");
                                 during.push_back(shape());
                             }}})
                    .ok());
    show();
    // Has to stand ready before the double-click: the handler waits inside msgInfo until the box
    // is closed, and the shape is noted while the box is still up.
    ModalBoxCloser closer([&](QWidget&) { inBox = shape(); });
    QListView* paths = window.page()->listView(object("pathsList"));
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                       inWindow(paths->viewport(), QPoint(10, 5)));
    EXPECT_EQ(closer.closed(), 1);
    EXPECT_EQ(inBox, Qt::ArrowCursor);
    // One entry from before the box and one from after it: the wait cursor gives way to the box
    // and comes back for the rest of the step.
    EXPECT_EQ(during, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(KeyTranslation, UpOneLevelAndTheMenuKeys) {
    // A key event made with no application makes Qt a keyboard device that
    // nothing owns, a leak to the sanitizer build.
    ensureApplication();
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<engine::Key> expected;
        bool alt;
    };
    // Alt+Up stays Up with alt set, while Shift+F10 becomes the same key as Menu. An empty
    // expected value means that the key gives no press at all.
    const std::vector<Case> cases = {
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, engine::Key::Backspace, false},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, engine::Key::Up, true},
        {"Up", Qt::Key_Up, Qt::NoModifier, engine::Key::Up, false},
        {"Alt+Down means nothing", Qt::Key_Down, Qt::AltModifier, std::nullopt, false},
        {"Menu", Qt::Key_Menu, Qt::NoModifier, engine::Key::Menu, false},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, engine::Key::Menu, false},
        {"F10 alone means nothing", Qt::Key_F10, Qt::NoModifier, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        const std::optional<engine::KeyPress> press = qt::toKeyPress(event, 1);
        // Either both values are there or neither is, which makes it valid to read c.expected
        // below once press is set.
        ASSERT_EQ(press.has_value(), c.expected.has_value());
        if (press) {
            EXPECT_EQ(press->key, *c.expected);
            EXPECT_EQ(press->alt, c.alt);
        }
    }
}

}  // namespace
}  // namespace trovix::testing

namespace trovix::testing {
namespace {

// The desktop's keys by the names the form gives them, whatever the
// keyboard layout makes them type.
TEST(KeyTranslation, TheDesktopsShortcuts) {
    ensureApplication();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::optional<std::string> name;
    };
    // Ctrl+H types the control character 0x08, and its name must still come from the key. The last
    // three cases do give a press, but one without a shortcut name.
    const std::vector<Case> cases = {
        {Qt::Key_H, Qt::ControlModifier, QStringLiteral("\x08"), "Ctrl+H"},
        {Qt::Key_L, Qt::ControlModifier, {}, "Ctrl+L"},
        {Qt::Key_D, Qt::ControlModifier, {}, "Ctrl+D"},
        {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, {}, "Ctrl+Shift+N"},
        {Qt::Key_Home, Qt::AltModifier, {}, "Alt+Home"},
        {Qt::Key_Home, Qt::NoModifier, {}, std::nullopt},
        {Qt::Key_H, Qt::NoModifier, QStringLiteral("h"), std::nullopt},
        {Qt::Key_H, Qt::AltModifier, QStringLiteral("h"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or("none"));
        const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text);
        const std::optional<engine::KeyPress> press = qt::toKeyPress(event, 1);
        ASSERT_TRUE(press.has_value());
        EXPECT_EQ(engine::shortcutName(*press), c.name);
    }
    // Ctrl with what is not a letter reaches nothing of the form's.
    for (const int key : {Qt::Key_1, Qt::Key_F5, Qt::Key_Return}) {
        // F5 alone refreshes and Return alone acts on the focus, but with Ctrl held neither may be
        // taken for the plain key.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
        EXPECT_FALSE(qt::toKeyPress(event, 1).has_value()) << key;
    }
}

}  // namespace
}  // namespace trovix::testing
