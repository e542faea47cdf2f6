// The page's keyboard side: the widget focus kept with the engine's, and
// real keys handed to the engine, which alone decides what they mean.
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "host/qt/busy_cursor.h"
#include "host/qt/key_input.h"
#include "host/qt/page_view.h"

namespace trovix::qt {

namespace {

// How long a button pressed by its key shows pressed.
constexpr std::chrono::milliseconds kKeyPressShown{120};

}  // namespace

void PageView::focusChanged(const engine::Object& object) {
    QWidget* target = listView(object);
    if (!target)
        target = typingBox(object);
    if (target && !target->hasFocus())
        target->setFocus(Qt::OtherFocusReason);
    // The focus mark moves from one list to another.
    for (const ListParts& parts : lists_)
        parts.view->viewport()->update();
}

// Qt gives no widget the focus before it is shown.
void PageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const engine::Object* focus = form_.focus())
        focusChanged(*focus);
}

long PageView::pageRows() const {
    const engine::Object* focus = form_.focus();
    const QListView* view = focus ? listView(*focus) : nullptr;
    if (!view)
        return 1;
    const int row = view->sizeHintForRow(0);
    return row > 0 ? std::max(1, view->viewport()->height() / row) : 1;
}

bool PageView::handleKey(const QKeyEvent& event, QLineEdit* typingBox) {
    const std::optional<engine::KeyPress> press = toKeyPress(event, pageRows());
    if (!press)
        return false;
    if (typingBox && press->key == engine::Key::F5) {
        // What stands in the box is the pattern the refresh is to use.
        for (const TypingParts& t : typing_) {
            if (t.edit == typingBox)
                leave(t);
        }
    }
    std::optional<BusyCursor> busy;
    if (press->key == engine::Key::Enter || press->key == engine::Key::F5 ||
        (press->key == engine::Key::Backspace && !typingBox) ||
        (press->alt && press->key == engine::Key::Up))
        busy.emplace();
    inKey_ = true;
    pressedByKey_ = nullptr;
    const bool used = form_.keyPress(*press);
    inKey_ = false;
    if (pressedByKey_) {
        // Pressed and released within the key, the button would never be
        // seen pressed; it shows so for a moment, as a click on it would.
        QPointer<ObjectWidget> button = pressedByKey_;
        pressedByKey_ = nullptr;
        button->setPressed(true);
        QTimer::singleShot(kKeyPressShown, button,
                           [button] { button->setPressed(button->object().pressed()); });
    }
    return used;
}

// Qt may move the focus itself (when the window is activated, say); the
// engine's focus follows, so that keys act where the user sees the focus.
void PageView::focusFollows(QObject* watched) {
    const engine::Object* object = nullptr;
    for (const ListParts& parts : lists_) {
        if (parts.view == watched)
            object = parts.list;
    }
    for (const TypingParts& t : typing_) {
        if (t.edit == watched)
            object = t.field;
    }
    if (engine::Object* o = object ? form_.find(object->name()) : nullptr)
        form_.setFocus(*o);
}

// The engine decides what a key means. A list's own key handling is eaten
// (its selection is the engine's); a typing box keeps the keys the engine
// leaves it, for editing its text.
bool PageView::keyFilter(QObject* watched, QKeyEvent* event) {
    for (const ListParts& parts : lists_) {
        if (parts.view == watched) {
            handleKey(*event);
            return true;
        }
    }
    for (const TypingParts& t : typing_) {
        if (t.edit == watched)
            return handleKey(*event, t.edit);
    }
    return false;
}

}  // namespace trovix::qt
