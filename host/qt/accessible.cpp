// Accessible descriptions of the form's objects.
#include "host/qt/accessible.h"

#include <QAccessibleWidget>

#include "host/qt/object_widget.h"

namespace trovix::qt {

namespace {

// Looks at direct children only, as Object::listObject does for a field; a list nested deeper does
// not count.
bool holdsList(const engine::Object& object) {
    for (const engine::Object* child : object.children()) {
        if (child->kind() == engine::Kind::List)
            return true;
    }
    return false;
}

QAccessible::Role roleOf(const engine::Object& object) {
    switch (object.kind()) {
        case engine::Kind::Button:
        case engine::Kind::Box:  // the Exit control acts as a push button
            return QAccessible::Button;
        case engine::Kind::Bitmap:
            return QAccessible::Graphic;
        case engine::Kind::Field:
            // The list or the typing box inside speaks for itself.
            return holdsList(object) || object.def().acceptsTyping ? QAccessible::Grouping
                                                                   : QAccessible::StaticText;
        default:
            return QAccessible::StaticText;
    }
}

class ObjectAccessible : public QAccessibleWidget {
public:
    // The role is settled once, here, from the object's kind and children; text, actionNames and
    // doAction all branch on it.
    explicit ObjectAccessible(ObjectWidget* widget)
        : QAccessibleWidget(widget, roleOf(widget->object())) {}

    QString text(QAccessible::Text t) const override {
        const engine::Object& object = objectWidget()->object();
        // Only a field without a list or typing answers with its value here; a Grouping field is
        // left to Qt's own handling.
        if (t == QAccessible::Value && role() == QAccessible::StaticText &&
            object.kind() == engine::Kind::Field) {
            return QString::fromUtf8(object.value());
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        if (role() == QAccessible::Button)
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }

    // Pressed as the keyboard presses it: a click at its centre.
    void doAction(const QString& action) override {
        if (action != pressAction() || role() != QAccessible::Button) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // The object is held const here, while clickObject needs a mutable one, so the form looks
        // it up again by name. The click does nothing when the form is closed or another object
        // covers the centre, and that result is dropped. A Button gets PushButton at the end of
        // the click, a Box only the mouse events.
        const engine::Object& object = objectWidget()->object();
        engine::Form& form = object.form();
        if (engine::Object* target = form.find(object.name()))
            form.clickObject(*target);
    }

private:
    // The cast holds because describe builds this class for an ObjectWidget only.
    ObjectWidget* objectWidget() const { return static_cast<ObjectWidget*>(widget()); }
};

QAccessibleInterface* describe(const QString&, QObject* object) {
    if (auto* widget = qobject_cast<ObjectWidget*>(object))
        return new ObjectAccessible(widget);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&describe);
        return true;
    }();
    (void)installed;
}

}  // namespace trovix::qt
