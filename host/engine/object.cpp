// Form objects and their properties: value, visibility and a list's items.
#include <algorithm>

#include "host/engine/form.h"

namespace trovix::engine {

// ---- ListState ----

long ListState::count() const {
    readRest();
    return static_cast<long>(items_->size());
}

const Items& ListState::items() const {
    readRest();
    return items_;
}

void ListState::readRest() const {
    if (!rest_)
        return;
    const auto rest = std::move(rest_);
    rest_ = nullptr;
    Items whole = rest();
    if (!whole || whole == items_)
        return;
    items_ = std::move(whole);
    // Nothing can have been selected yet: selecting asks for the count.
    if (owner_)
        owner_->form().notifyChanged(*owner_);
}

// NOTE: items are never written in place: the view may hold the previous
// Items and must see them unchanged until it is told of the change.
void ListState::setCount(long n) {
    n = std::max(n, 0L);
    if (n == count())
        return;
    const std::string before = value();
    auto items = std::vector<std::string>(items_->begin(), items_->begin() + std::min(n, count()));
    items.resize(static_cast<std::size_t>(n));
    items_ = std::make_shared<const std::vector<std::string>>(std::move(items));
    selection_ = std::min(selection_, n);
    changed(before);
}

void ListState::setSelection(long i) {
    i = std::clamp(i, 0L, count());
    if (i == selection_)
        return;
    const std::string before = value();
    selection_ = i;
    changed(before);
}

std::string ListState::value() const {
    if (selection_ < 1 || selection_ > count())
        return {};
    return (*items_)[static_cast<std::size_t>(selection_ - 1)];
}

void ListState::setValue(std::string_view text) {
    if (selection_ < 1 || selection_ > count() || value() == text)
        return;
    const std::string before = value();
    auto items = std::make_shared<std::vector<std::string>>(*items_);
    (*items)[static_cast<std::size_t>(selection_ - 1)] = std::string(text);
    items_ = std::move(items);
    changed(before);
}

void ListState::replace(Items items, long selection) {
    rest_ = nullptr;  // rows held back of an earlier binding are not wanted
    const std::string before = value();
    items_ = items ? std::move(items) : std::make_shared<const std::vector<std::string>>();
    selection_ = std::clamp(selection, 0L, count());
    changed(before);
}

// The view redraws the List; the field that holds it has a new value when
// the selected text differs.
void ListState::changed(const std::string& valueBefore) {
    if (!owner_)
        return;
    Form& form = owner_->form();
    form.notifyChanged(*owner_);
    form.listChanged(*owner_);
    Object* field = owner_->container();
    if (owner_->kind() == Kind::List && field && field->kind() == Kind::Field &&
        value() != valueBefore) {
        form.post(EventKind::NewValue, *field);
    }
}

// ---- Object ----

Object* Object::listObject() const {
    if (kind() == Kind::List)
        return const_cast<Object*>(this);
    if (kind() == Kind::Field) {
        for (Object* child : children_) {
            if (child->kind() == Kind::List)
                return child;
        }
    }
    return nullptr;
}

ListState& Object::list() {
    Object* l = listObject();
    return l ? l->list_ : list_;
}

const ListState& Object::list() const {
    const Object* l = listObject();
    return l ? l->list_ : list_;
}

std::string Object::value() const {
    if (const Object* l = listObject())
        return l->list_.value();
    return value_;
}

void Object::setValue(std::string_view text) {
    if (Object* l = listObject()) {
        l->list_.setValue(text);
        return;
    }
    // What the method writes is what the field shows from now on.
    const bool hadTyped = typed_.has_value();
    typed_.reset();
    if (hadTyped)
        form_.typedSettled(*this);
    if (value_ == text) {
        if (hadTyped)
            form_.notifyChanged(*this);
        return;
    }
    value_ = std::string(text);
    form_.notifyChanged(*this);
    if (kind() == Kind::Field)
        form_.post(EventKind::NewValue, *this);
}

void Object::setVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    form_.notifyChanged(*this);
}

void Object::pushButton() {
    form_.dispatch(EventKind::PushButton, *this);
}

int Object::pageX() const {
    int x = 0;
    for (const Object* o = this; o && o->kind() != Kind::Page && o->kind() != Kind::Form;
         o = o->container()) {
        x += o->def().x;
    }
    return x;
}

int Object::pageY() const {
    int y = 0;
    for (const Object* o = this; o && o->kind() != Kind::Page && o->kind() != Kind::Form;
         o = o->container()) {
        y += o->def().y;
    }
    return y;
}

}  // namespace trovix::engine
