// Key input from the view, routed by the engine: the focus among the lists
// and the typing field, keys on a list acting as the pointer would on its
// items, and the form's shortcut keys.
#include <algorithm>

#include "host/core/text/text.h"
#include "host/engine/form.h"

namespace trovix::engine {

namespace {

// A typed prefix older than this starts afresh.
constexpr std::chrono::milliseconds kTypingPause{1000};

// What typing matches an item by: its last name, so that "s" finds
// C:\DATA\SUB\ in a list of paths that all begin with C:\.
std::string_view nameForTyping(std::string_view item) {
    if (item.size() > 1 && item.back() == '\\')
        item.remove_suffix(1);
    const auto slash = item.find_last_of('\\');
    return slash == std::string_view::npos ? item : item.substr(slash + 1);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// "sss" cycles through the items starting with "s", as "s" pressed thrice.
bool oneKeyRepeated(const std::string& typed, std::string_view key) {
    if (key.empty() || typed.size() % key.size() != 0)
        return false;
    for (std::size_t at = 0; at < typed.size(); at += key.size()) {
        if (!equalsIgnoringCase(std::string_view(typed).substr(at, key.size()), key))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> shortcutName(const KeyPress& key) {
    if (key.key == Key::Control && key.text.size() == 1)
        return std::string("Ctrl+") + (key.shift ? "Shift+" : "") + toUpperAscii(key.text);
    if (key.alt && key.key == Key::Home)
        return std::string("Alt+Home");
    return std::nullopt;
}

Status Form::setKeyMap(KeyMap map) {
    auto named = [this](const std::string& name, const char* role) -> Result<Object*> {
        Object* o = find(name);
        if (!o)
            return Error{"Cannot set the keys", name, std::string("no object for ") + role};
        return o;
    };
    std::vector<Object*> order;
    for (const std::string& name : map.focusOrder) {
        auto o = named(name, "the Tab order");
        if (!o)
            return o.error();
        order.push_back(*o);
    }
    Object* first = order.empty() ? nullptr : order.front();
    if (!map.firstFocus.empty()) {
        auto o = named(map.firstFocus, "the first focus");
        if (!o)
            return o.error();
        if (std::find(order.begin(), order.end(), *o) == order.end())
            return Error{"Cannot set the keys", map.firstFocus, "it is not in the Tab order"};
        first = *o;
    }
    Object* cancel = nullptr;
    if (!map.cancel.empty()) {
        auto o = named(map.cancel, "Escape");
        if (!o)
            return o.error();
        cancel = *o;
    }
    std::map<char, Object*> alt;
    for (const auto& [letter, name] : map.altKeys) {
        auto o = named(name, "an Alt key");
        if (!o)
            return o.error();
        alt[static_cast<char>(toUpperAscii(std::string(1, letter))[0])] = *o;
    }
    focusOrder_ = std::move(order);
    cancel_ = cancel;
    altKeys_ = std::move(alt);
    refresh_ = std::move(map.refresh);
    up_ = std::move(map.up);
    shortcuts_ = std::move(map.shortcuts);
    focus_ = nullptr;
    if (first)
        setFocus(*first);
    return {};
}

void Form::setFocus(Object& object) {
    if (&object == focus_ ||
        std::find(focusOrder_.begin(), focusOrder_.end(), &object) == focusOrder_.end()) {
        return;
    }
    focus_ = &object;
    typed_.clear();
    frontEnd_.focusChanged(object);
}

// A press on a list, or on the field around it, puts the focus there.
void Form::focusAt(Object* hit) {
    if (!hit)
        return;
    Object* list = hit->listObject();
    setFocus(list ? *list : *hit);
}

void Form::moveFocus(int step) {
    if (focusOrder_.empty())
        return;
    const auto n = static_cast<long>(focusOrder_.size());
    const auto at = std::find(focusOrder_.begin(), focusOrder_.end(), focus_);
    const long index = at == focusOrder_.end() ? (step > 0 ? -1 : 0) : at - focusOrder_.begin();
    setFocus(*focusOrder_[static_cast<std::size_t>(((index + step) % n + n) % n)]);
}

bool Form::clickObject(Object& object) {
    if (closed_)
        return false;
    const Pointer centre{
        object.pageX() + object.def().w / 2, object.pageY() + object.def().h / 2, {}};
    if (routeTarget(hitTest(centre.x, centre.y)) != &object)
        return false;
    const bool wasIn = pointerIn_;
    const int x = pointerX_, y = pointerY_;
    pointerMove(centre, false);
    pointerPress(centre);
    pointerRelease(centre);
    if (closed_)
        return true;
    // The real pointer has not moved: its enter and exit come with its next
    // move, so the click's own status line is not overwritten at once.
    pointerIn_ = wasIn;
    pointerX_ = x;
    pointerY_ = y;
    return true;
}

bool Form::keyPress(const KeyPress& key) {
    if (closed_)
        return false;
    const std::optional<std::string> name = shortcutName(key);
    const auto shortcut = name ? shortcuts_.find(*name) : shortcuts_.end();
    // NOTE: every press is seen by held_, also those that mean nothing
    // here, so that it knows which keys are down.
    if (held_.isRepeat(key) && !movesWhenHeld(key)) {
        // A key standing for a double-click or pressing a control must not
        // launch a file twenty times a second: swallowed, but a typing
        // field's own keys stay its own.
        const bool typingFieldKey = focus_ && focus_->kind() != Kind::List && !key.alt &&
                                    key.key != Key::Escape && key.key != Key::F5 &&
                                    shortcut == shortcuts_.end();
        return !typingFieldKey;
    }
    if (key.key != Key::Text || key.alt)
        typed_.clear();
    if (shortcut != shortcuts_.end()) {
        if (shortcut->second)
            asMethod(shortcut->second);
        return true;
    }
    // Ctrl with a letter the form gives no meaning: a typing field's own.
    if (key.key == Key::Control)
        return false;
    if (focus_ && focus_->kind() != Kind::List && typingKey(*focus_, key))
        return true;
    switch (key.key) {
        case Key::Tab:
        case Key::Backtab:
            moveFocus(key.key == Key::Tab ? 1 : -1);
            return !focusOrder_.empty();
        case Key::Escape:
            if (focus_ && revertTyping(*focus_))
                return true;
            return cancel_ && clickObject(*cancel_);
        case Key::F5:
            if (!refresh_)
                return false;
            asMethod(refresh_);
            return true;
        default:
            break;
    }
    if (key.alt && key.key == Key::Up) {
        if (!up_)
            return false;
        asMethod(up_);
        return true;
    }
    if (key.alt) {
        const std::string letter = toUpperAscii(key.text);
        auto it = letter.size() == 1 ? altKeys_.find(letter[0]) : altKeys_.end();
        return it != altKeys_.end() && clickObject(*it->second);
    }
    // A typing field keeps its keys for editing; the view edits its text.
    if (!focus_ || focus_->kind() != Kind::List)
        return false;
    return listKey(*focus_, key);
}

void Form::keyRelease(const KeyRelease& key) {
    held_.released(key);
}

bool Form::keyPressElsewhere(const KeyPress& key) {
    return held_.isRepeat(key) && !movesWhenHeld(key);
}

void Form::keyboardLost() {
    held_.lost();
}

// The keys a command field gives a meaning of its own: it commits on
// Enter and may complete its text on Tab.
bool Form::typingKey(Object& field, const KeyPress& key) {
    if (key.alt)
        return false;
    auto command = commands_.find(&field);
    if (command == commands_.end())
        return false;
    if (key.key == Key::Enter) {
        const std::string text = field.typed_.value_or(field.value());
        commitTyped(field, text);
        return true;
    }
    if (key.key == Key::Tab && field.typed_ && command->second.complete) {
        std::optional<std::string> completed;
        const std::string text = *field.typed_;
        asMethod([&] { completed = command->second.complete(text); });
        if (closed_ || !completed || *completed == text)
            return false;
        field.typed_ = *completed;
        notifyChanged(field);
        return true;
    }
    return false;
}

// Typed text differing from the value is dropped and the view shows the
// value again; the value never changed, so no newValue comes.
bool Form::revertTyping(Object& field) {
    if (!field.typed_)
        return false;
    const bool differs = *field.typed_ != field.value();
    field.typed_.reset();
    typedSettled(field);
    if (differs)
        notifyChanged(field);
    return differs;
}

bool Form::listKey(Object& list, const KeyPress& key) {
    const long count = list.list().count();
    const long selection = list.list().selection();
    const long page = std::max(key.pageRows, 1L);
    switch (key.key) {
        case Key::Up:
            selectAndClick(list, std::max(selection - 1, 1L));
            return true;
        case Key::Down:
            selectAndClick(list, selection + 1);
            return true;
        case Key::PageUp:
            selectAndClick(list, std::max(selection - page, 1L));
            return true;
        case Key::PageDown:
            selectAndClick(list, selection + page);
            return true;
        case Key::Home:
            selectAndClick(list, 1);
            return true;
        case Key::End:
            selectAndClick(list, count);
            return true;
        case Key::Enter:
            // As a double-click on the list where it offers the selected item.
            dispatch(EventKind::MouseDouble, *routeTarget(&list));
            return true;
        case Key::Backspace:
            if (!up_)
                return false;
            asMethod(up_);
            return true;
        case Key::Menu:
            return showMenu(list, selection, std::nullopt);
        case Key::Text:
            if (key.text.empty() || static_cast<unsigned char>(key.text[0]) < ' ')
                return false;
            typeAhead(list, key.text);
            return true;
        default:
            return false;
    }
}

// The selection moves as a click on that item would move it, and the click
// follows; a key that moves nowhere clicks nothing.
void Form::selectAndClick(Object& list, long selection) {
    const long count = list.list().count();
    if (count == 0)
        return;
    selection = std::clamp(selection, 1L, count);
    if (selection == list.list().selection())
        return;
    list.list().setSelection(selection);
    dispatch(EventKind::MouseClick, *routeTarget(&list));
}

void Form::typeAhead(Object& list, const std::string& text) {
    const auto now = clock_();
    if (now - typedAt_ > kTypingPause)
        typed_.clear();
    typedAt_ = now;
    typed_ += text;
    const auto& items = *list.list().items();
    const long count = static_cast<long>(items.size());
    if (count == 0)
        return;
    // The same key again moves on to the next item it starts; a longer
    // prefix may stay on the current item when that still matches.
    const bool cycling = oneKeyRepeated(typed_, text);
    const std::string_view prefix = cycling ? std::string_view(text) : std::string_view(typed_);
    const long selection = list.list().selection();
    const long from = selection < 1 ? 0 : (cycling ? selection : selection - 1);
    for (long i = 0; i < count; ++i) {
        const long index = (from + i) % count;
        if (startsWithIgnoringCase(nameForTyping(items[static_cast<std::size_t>(index)]), prefix)) {
            selectAndClick(list, index + 1);
            return;
        }
    }
}

}  // namespace trovix::engine
