// What a screen reader finds on the window: every object named from its
// label, with a role, the value of a field, and OK and Exit pressable.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

// One row of the naming table: the object looked up in the form, the exact accessible name
// expected for it as UTF-8, and its role.
struct NameCase {
    const char* object;
    const char* name;
    QAccessible::Role role;
};

class AccessibilityTest : public QtWindowTest {
protected:
    // The widget a screen reader meets for the object: a list's view, a
    // typing field's box, else the object's own widget.
    QAccessibleInterface* describe(const char* name) {
        engine::Object& o = object(name);
        // The specific lookups come first and the general one last, so a list or typing field is
        // judged by its inner widget. A null result means that none of the three gave a widget.
        QWidget* widget = window.page()->listView(o);
        if (!widget)
            widget = window.page()->typingBox(o);
        if (!widget)
            widget = window.page()->widgetFor(o);
        // Qt keeps ownership of the interface, so tests must not delete it.
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }
};

TEST_F(AccessibilityTest, EveryObjectIsNamedFromItsLabelAndHasARole) {
    show();
    // Controls are expected to carry their label's text, while the label stays an object of its
    // own: pathsList and #Text13 are both "Path:", #Schalter3 and #Text4 both "OK". The comparison
    // is exact, so the colon and the spelling "Choosen" count.
    const std::vector<NameCase> cases = {
        {"drivesList", "Drive:", QAccessible::List},
        {"pathsList", "Path:", QAccessible::List},
        {"Dateilist", "Files:", QAccessible::List},
        {"Dateityp", "Extension:", QAccessible::EditableText},
        {"currPath", "Choosen Path:", QAccessible::EditableText},
        {"Verzeichnis", "Directory", QAccessible::StaticText},
        {"Anleitung", "Instruction", QAccessible::StaticText},
        {"#Schalter3", "OK", QAccessible::Button},
        {"btnExit", "Exit", QAccessible::Button},
        {"#Text9", "Filemanagement", QAccessible::StaticText},
        {"#Text10", "Drive:", QAccessible::StaticText},
        {"#Text13", "Path:", QAccessible::StaticText},
        {"#Text15", "Files:", QAccessible::StaticText},
        {"#Text16", "Choosen Path:", QAccessible::StaticText},
        {"#Text18", "Extension:", QAccessible::StaticText},
        {"#Text4", "OK", QAccessible::StaticText},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.object);
        QAccessibleInterface* a = describe(c.object);
        // A null here ends the whole test, so the later rows and the sweep over the form's objects
        // do not run.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(a->role(), c.role);
    }
    // Nothing a user acts on or reads is left without a name.
    for (const auto& owned : form->objects()) {
        const engine::Kind kind = owned->kind();
        // These kinds are exempt from needing a name. An object of another kind is checked here
        // even when the table above has no row for it.
        if (kind == engine::Kind::Form || kind == engine::Kind::Page ||
            kind == engine::Kind::Bitmap)
            continue;
        QAccessibleInterface* a = describe(owned->name().c_str());
        ASSERT_NE(a, nullptr) << owned->name();
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << owned->name();
    }
}

TEST_F(AccessibilityTest, FieldsReadTheirValueAndTheListsTheirItems) {
    fillList("pathsList", 2);
    show();
    // Set after the window is shown, so the accessible value has to follow a later change of the
    // object.
    object("currPath").setValue("C:\\DATA\\");
    EXPECT_EQ(describe("currPath")->text(QAccessible::Value), QStringLiteral("C:\\DATA\\"));
    QAccessibleInterface* paths = describe("pathsList");
    ASSERT_NE(paths, nullptr);
    std::vector<QString> items;
    for (int i = 0; i < paths->childCount(); ++i)
        items.push_back(paths->child(i)->text(QAccessible::Name));
    // Searched among all children, so the item's index does not matter.
    EXPECT_NE(std::find(items.begin(), items.end(), QStringLiteral("C:\\DIR2\\")), items.end());

    // The status line is reached through the window, not through describe, and its message is
    // expected as its accessible name.
    window.showStatus("Cannot read directory C:\\X: Permission denied");
    auto* line = window.statusLabel();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name),
              QStringLiteral("Cannot read directory C:\\X: Permission denied"));
}

TEST_F(AccessibilityTest, OkAndExitArePressedAsAClickWouldPressThem) {
    // Recording is set up before the presses, whose events collect in one list across both
    // controls.
    record("#Schalter3", {"pushButton"});
    record("btnExit", {"mouseDown", "mouseUp"});
    show();
    for (const char* control : {"#Schalter3", "btnExit"}) {
        QAccessibleActionInterface* actions = describe(control)->actionInterface();
        ASSERT_NE(actions, nullptr) << control;
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    // The order counts: OK gives one pushButton, then Exit gives mouseDown before mouseUp. A
    // missing, extra or swapped event fails the comparison.
    const std::vector<Recorded> expected = {{"#Schalter3", "pushButton", 0, true},
                                            {"btnExit", "mouseDown", 0, true},
                                            {"btnExit", "mouseUp", 0, true}};
    EXPECT_EQ(recorded, expected);
}

}  // namespace
}  // namespace trovix::testing
