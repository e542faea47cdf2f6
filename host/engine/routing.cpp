// Pointer input from the view, routed by the engine: hit-testing in page
// twips, enter and exit, down and up, click and double-click.
#include "host/engine/form.h"

namespace trovix::engine {

bool Form::contains(const Object& object, int x, int y) const {
    const int left = object.pageX();
    const int top = object.pageY();
    const ObjectDef& d = object.def();
    return x >= left && x < left + d.w && y >= top && y < top + d.h;
}

// Children lie over their container, and a later sibling over an earlier
// one; a hidden object hides what it holds too.
Object* Form::hitTest(int x, int y) const {
    Object* at = &page();
    if (!contains(*at, x, y))
        return nullptr;
    for (bool deeper = true; deeper;) {
        deeper = false;
        const auto& children = at->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->visible() && contains(**it, x, y)) {
                at = *it;
                deeper = true;
                break;
            }
        }
    }
    return at;
}

// The parts of a control act as the control: a list's events go to its
// field, a picture's to its box or button, a button's label to the button.
Object* Form::routeTarget(Object* hit) const {
    if (!hit || !hit->container())
        return hit;
    const Kind outer = hit->container()->kind();
    switch (hit->kind()) {
        case Kind::List:
            return outer == Kind::Field ? hit->container() : hit;
        case Kind::Bitmap:
            return outer == Kind::Box || outer == Kind::Button ? hit->container() : hit;
        case Kind::Text:
            return outer == Kind::Button ? hit->container() : hit;
        default:
            return hit;
    }
}

bool Object::hasMouse() const {
    return form_.pointerIn_ && form_.contains(*this, form_.pointerX_, form_.pointerY_);
}

bool Object::pressed() const {
    return form_.pressed_ == this;
}

// A host button looks pressed while held with the pointer on it, released
// while the pointer is dragged off, pressed again back on it.
void Form::updatePressed() {
    Object* now =
        downTarget_ && downTarget_->kind() == Kind::Button && leftDown_ && downTarget_->hasMouse()
            ? downTarget_
            : nullptr;
    if (now == pressed_)
        return;
    Object* before = pressed_;
    pressed_ = now;
    if (before)
        notifyChanged(*before);
    if (now)
        notifyChanged(*now);
}

void Form::setPointer(const Pointer& p) {
    pointerIn_ = true;
    pointerX_ = p.x;
    pointerY_ = p.y;
}

// The view reports positions, not crossings: whatever the pointer now
// lies over is compared with what it lay over before.
void Form::updateHover() {
    Object* now = pointerIn_ ? routeTarget(hitTest(pointerX_, pointerY_)) : nullptr;
    if (now == hover_)
        return;
    Object* before = hover_;
    hover_ = now;
    if (before)
        dispatch(EventKind::MouseExit, *before);
    if (now)
        dispatch(EventKind::MouseEnter, *now);
}

// A press where a list offers no item (below its last one, on its field's
// border) selects none: the method gets the empty value, not the item
// that was selected before.
void Form::selectRow(Object* hit, const Pointer& p) {
    Object* list = hit ? hit->listObject() : nullptr;
    if (!list)
        return;
    list->list().setSelection(hit->kind() == Kind::List && p.row ? *p.row : 0);
}

void Form::pointerMove(Pointer p, bool leftDown) {
    if (closed_)
        return;
    setPointer(p);
    leftDown_ = leftDown;
    updateHover();
    updatePressed();
}

void Form::pointerPress(Pointer p) {
    pressAt(p, EventKind::MouseDown);
}

// The view sends this in place of the second press of a double-click.
void Form::pointerDoubleClick(Pointer p) {
    pressAt(p, EventKind::MouseDouble);
}

// A press, or the second press of a double-click: the object under the
// pointer takes the focus and its list row, then gets the event, and the
// release goes to it.
void Form::pressAt(Pointer p, EventKind kind) {
    if (closed_)
        return;
    setPointer(p);
    updateHover();
    leftDown_ = true;
    Object* hit = hitTest(p.x, p.y);
    focusAt(hit);
    selectRow(hit, p);
    downTarget_ = routeTarget(hit);
    downWasDouble_ = kind == EventKind::MouseDouble;
    updatePressed();
    if (downTarget_)
        dispatch(kind, *downTarget_);
}

void Form::pointerRelease(Pointer p) {
    if (closed_)
        return;
    setPointer(p);
    updateHover();
    leftDown_ = false;
    Object* down = downTarget_;
    const bool wasDouble = downWasDouble_;
    downTarget_ = nullptr;
    downWasDouble_ = false;
    updatePressed();  // released before its methods run
    if (!down)
        return;
    Object* hit = hitTest(p.x, p.y);
    const bool releasedOnIt = routeTarget(hit) == down;
    dispatch(EventKind::MouseUp, *down);
    if (!releasedOnIt || wasDouble)
        return;
    selectRow(hit, p);
    dispatch(EventKind::MouseClick, *down);
    // A button of the host fires when released over it; a box that acts as
    // a button does so through its own methods.
    if (down->kind() == Kind::Button)
        dispatch(EventKind::PushButton, *down);
}

// A right-button press: the menu of the list item under the pointer. It
// selects nothing and clicks nothing; only an entry chosen acts.
void Form::pointerMenu(Pointer p) {
    if (closed_)
        return;
    setPointer(p);
    updateHover();
    Object* hit = hitTest(p.x, p.y);
    Object* list = hit ? hit->listObject() : nullptr;
    if (!list || hit->kind() != Kind::List)
        return;
    focusAt(hit);
    showMenu(*list, p.row.value_or(0), p);
}

bool Form::showMenu(Object& list, long row, const std::optional<Pointer>& at) {
    if (!menus_ || row < 1 || row > list.list().count())
        return false;
    std::vector<MenuEntry> entries = menus_(list, row);
    if (entries.empty())
        return false;
    // The entries that can be chosen, in the order the front end counts them.
    std::vector<const MenuEntry*> choosable;
    std::function<std::vector<MenuLine>(const std::vector<MenuEntry>&)> linesOf =
        [&](const std::vector<MenuEntry>& from) {
            std::vector<MenuLine> lines;
            for (const MenuEntry& e : from) {
                if (!e.label.empty() && e.submenu.empty())
                    choosable.push_back(&e);
                lines.push_back(MenuLine{e.label, e.shortcut, e.enabled, linesOf(e.submenu)});
            }
            return lines;
        };
    const std::vector<MenuLine> lines = linesOf(entries);
    const std::optional<std::size_t> chosen = frontEnd_.popupMenu(list, row, at, lines);
    if (closed_ || !chosen || *chosen >= choosable.size())
        return true;
    const MenuEntry& entry = *choosable[*chosen];
    if (entry.enabled && entry.action)
        asMethod(entry.action);
    return true;
}

void Form::pointerLeave(bool leftDown) {
    if (closed_)
        return;
    pointerIn_ = false;
    leftDown_ = leftDown;
    updateHover();
    updatePressed();
}

}  // namespace trovix::engine
