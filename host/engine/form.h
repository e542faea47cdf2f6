// The form engine: objects and their properties, event routing and the
// form services the methods call. No Qt: a front end draws the objects and
// feeds raw pointer and key input in; tests do the same with scripted input.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/base/result.h"
#include "host/core/tables/tcursor.h"
#include "host/engine/formdef.h"
#include "host/engine/held_keys.h"

namespace trovix {
class Host;
}

namespace trovix::engine {

class Form;
class Object;

enum class EventKind {
    Open,
    MouseDown,
    MouseUp,
    MouseEnter,
    MouseExit,
    MouseClick,
    MouseDouble,
    PushButton,
    NewValue
};
std::string_view eventName(EventKind kind);  // "open", "mouseDouble", ...
std::optional<EventKind> eventFromName(std::string_view name);

class EventInfo {
public:
    EventInfo(EventKind kind, Object& target, bool preFilter, bool leftDown)
        : kind_(kind), target_(target), preFilter_(preFilter), leftDown_(leftDown) {}
    EventKind kind() const { return kind_; }
    Object& target() const { return target_; }  // the object the event is for
    bool isPreFilter() const { return preFilter_; }
    bool isLeftDown() const { return leftDown_; }

private:
    EventKind kind_;
    Object& target_;
    bool preFilter_;
    bool leftDown_;
};

using Method = std::function<void(EventInfo&)>;

// One event method: the object (by name, ignoring case), the event, the code.
struct Binding {
    std::string object;
    std::string event;  // "open", "mouseDouble", ...
    Method method;
};

// The items of a List, shared with the view without copying.
using Items = Column;  // shared, never changed once made

class ListState {
public:
    long count() const;
    void setCount(long n);                         // makes n items (new ones empty)
    long selection() const { return selection_; }  // 1-based, 0 for none
    void setSelection(long i);                     // clamped to 0..count
    std::string value() const;                     // the selected item's text, "" for none
    void setValue(std::string_view text);          // writes the selected item
    const Items& items() const;
    // What a view shows: the items read so far. A list bound while the form
    // holds rows back has its first rows only, until anything asks for more.
    const Items& itemsShown() const { return items_; }

private:
    friend class Object;
    friend class Form;
    void replace(Items items, long selection);
    void changed(const std::string& valueBefore);
    // Reads the rows held back, if any, and tells the view.
    void readRest() const;
    mutable Items items_ = std::make_shared<const std::vector<std::string>>();
    // NOTE: the rest is the whole column read again, as the table stands
    // then, so a list never mixes two states of its table.
    mutable std::function<Items()> rest_;
    long selection_ = 0;
    Object* owner_ = nullptr;
};

class Object {
public:
    const std::string& name() const { return def_.name; }
    Kind kind() const { return def_.kind; }
    const ObjectDef& def() const { return def_; }
    Object* container() const { return container_; }
    const std::vector<Object*>& children() const { return children_; }
    Form& form() const { return form_; }

    // A field's value; a field holding a list gives the selected item.
    std::string value() const;
    void setValue(std::string_view text);  // delivers newValue when it changes

    // The text the user has typed into a field and not committed yet;
    // nothing while it shows its value. A method writing the value drops it.
    const std::optional<std::string>& typedText() const { return typed_; }

    bool visible() const { return visible_; }
    void setVisible(bool visible);

    // A List's items (on a field holding a list, its list's).
    ListState& list();
    const ListState& list() const;
    // "[:Ostrel:dirs.directory]": the list shows that column as the table
    // stands now; a table that cannot be read is reported and shows nothing.
    void setDataSource(std::string_view binding);
    const std::string& dataSource() const { return dataSource_; }

    bool hasMouse() const;  // the pointer is over the object now
    // A host button drawn pressed: the left button is held since a press on
    // it and the pointer is over it. The view is told when this changes.
    bool pressed() const;
    void pushButton();  // runs the object's own pushButton method, if any

    // The rectangle in page twips.
    int pageX() const;
    int pageY() const;

private:
    friend class Form;
    friend class ListState;
    // The List this object's list() means: itself, or a field's list.
    Object* listObject() const;
    Object(Form& form, ObjectDef def) : form_(form), def_(std::move(def)), visible_(def_.visible) {}
    Form& form_;
    ObjectDef def_;
    Object* container_ = nullptr;
    std::vector<Object*> children_;
    std::string value_;
    std::optional<std::string> typed_;
    bool visible_;
    ListState list_;
    std::string dataSource_;
};

// Raw pointer input in page twips. `row` is the 1-based item of a list under
// the pointer, when the pointer is over a list item (the view knows its
// scrolling); otherwise nothing.
struct Pointer {
    int x = 0, y = 0;
    std::optional<long> row;
};

// One line of a menu as a front end draws it: an entry, a separator (no
// label and no submenu), or an entry that opens a submenu.
struct MenuLine {
    std::string label;
    std::string shortcut;  // the key that does the same, shown beside it: "Ctrl+D"
    bool enabled = true;
    std::vector<MenuLine> submenu;
    bool separator() const { return label.empty() && submenu.empty(); }
};

// What the engine asks of its front end (the Qt window, or a test's fake).
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual void msgInfo(const std::string& title, const std::string& text) = 0;  // modal
    virtual void statusLine(const std::string& text) = 0;
    virtual void formReturn(const std::string& value) = 0;
    virtual void closeForm() = 0;
    enum class Document { Form, TableView, Report, Library };
    virtual void openDocument(Document kind, const std::string& dosPath) = 0;
    // An object's value, visibility, items or selection changed.
    virtual void objectChanged(const Object& object) = 0;
    // The keyboard focus moved to this list or typing field.
    virtual void focusChanged(const Object& object) { (void)object; }
    // The field's typed text was refused: it stays, selected, to be corrected.
    virtual void selectTyped(const Object& field) { (void)field; }
    // A menu of `lines` for item `row` of `list` (0: none), at the pointer
    // or, opened by key, at the item; modal. The entry chosen, counted over
    // the entries that are neither separators nor hold a submenu, those of
    // a submenu in its place; or nothing.
    virtual std::optional<std::size_t> popupMenu(const Object& list, long row,
                                                 const std::optional<Pointer>& at,
                                                 const std::vector<MenuLine>& lines) {
        (void)list, (void)row, (void)at, (void)lines;
        return std::nullopt;
    }
    // A modal dialog asking for a line of text, `initial` filled in and
    // selected. Each answer goes to `accept`, which gives the reason it is
    // refused (shown in the dialog, which stays to be corrected) or nothing
    // (taken: the dialog closes). False when the user cancels.
    using Acceptor = std::function<std::optional<std::string>(const std::string& text)>;
    virtual bool askText(const std::string& title, const std::string& prompt,
                         const std::string& initial, const Acceptor& accept) {
        (void)title, (void)prompt, (void)initial, (void)accept;
        return false;
    }
    // The field's text, typed or its value, is selected whole, with the focus.
    virtual void selectText(const Object& field) { (void)field; }
    virtual void copyText(const std::string& text) { (void)text; }
    // A line about the item just selected: lower in rank than statusLine,
    // whose fresh lines it does not replace. "" takes an earlier one away.
    virtual void statusDetail(const std::string& text) { (void)text; }
    // The message `text` no longer holds: it goes if the line still shows it.
    virtual void withdrawStatus(const std::string& text) { (void)text; }
};

// Raw key input from the view, as far as the engine gives keys a meaning.
enum class Key {
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Enter,
    Tab,
    Backtab,
    Escape,
    F5,
    Backspace,
    Menu,     // the Menu key or Shift+F10
    Control,  // a letter with Ctrl held: `text` is the letter, upper case
    Text
};
struct KeyPress {
    Key key = Key::Text;
    std::string text;    // Key::Text: what the key types (UTF-8); with alt, the letter
    bool alt = false;    // the Alt key is held (with a letter, Up or Home)
    long pageRows = 1;   // the items one page of the focused list shows
    bool shift = false;  // with Key::Control: Shift is held too
    // What the view knows of the press beyond its meaning; the engine tells
    // a repeat from a press by them (see HeldKeys).
    bool autoRepeat = false;  // the toolkit's flag: set, a repeat; unset, nothing sure
    unsigned long code = 0;   // the physical key, the same at press and release; 0: unknown
    unsigned long time = 0;   // the window system's clock, in milliseconds; 0: unknown
    bool operator==(const KeyPress&) const = default;
};
// A key let go, wherever it was pressed.
struct KeyRelease {
    unsigned long code = 0;  // as KeyPress::code
    unsigned long time = 0;  // as KeyPress::time
};

// Where the keyboard reaches the form, by object names (see setKeyMap).
struct KeyMap {
    std::vector<std::string> focusOrder;  // lists and typing fields, in Tab order
    std::string firstFocus;               // has the focus at first; "" for the first in order
    std::string cancel;                   // Escape clicks it
    std::map<char, std::string> altKeys;  // Alt with the letter (upper case) clicks it
    std::function<void()> refresh;        // F5; runs as a method would
    std::function<void()> up;             // Backspace on a list, Alt+Up anywhere; as refresh
    // Keys that act wherever the focus is, by their names ("Ctrl+H",
    // "Ctrl+Shift+N", "Alt+Home"); each runs as a method would.
    std::map<std::string, std::function<void()>> shortcuts;
};

// The name a key goes by in KeyMap::shortcuts, or nothing for a key that
// cannot be one.
std::optional<std::string> shortcutName(const KeyPress& key);

// A field whose typed text asks for something instead of becoming its
// value: it is committed by Enter only, and leaving the field keeps it.
struct TypedCommand {
    // Does what the text asks; false when refused (the method says why).
    std::function<bool(const std::string& text)> commit;
    // Tab: the text completed, or nothing to move the focus as usual.
    std::function<std::optional<std::string>(const std::string& text)> complete;
};

// One entry of an item's menu; the action runs as a method would. An entry
// with neither label nor submenu is a separator; one with a submenu opens
// it; a disabled one is shown and never acts.
struct MenuEntry {
    MenuEntry() = default;
    MenuEntry(std::string label, std::function<void()> action, bool enabled = true,
              std::string shortcut = {})
        : label(std::move(label)),
          action(std::move(action)),
          enabled(enabled),
          shortcut(std::move(shortcut)) {}
    static MenuEntry opening(std::string label, std::vector<MenuEntry> submenu,
                             bool enabled = true) {
        MenuEntry e(std::move(label), {}, enabled);
        e.submenu = std::move(submenu);
        return e;
    }
    std::string label;
    std::function<void()> action;
    bool enabled = true;
    std::string shortcut;  // the key that does the same, shown beside it
    std::vector<MenuEntry> submenu;
};
// The menu for item `row` (1-based) of a list, or none (empty).
using MenuSource = std::function<std::vector<MenuEntry>(Object& list, long row)>;

class Form {
public:
    // Loads the objects; a definition whose container is unknown, or a
    // duplicate name, is an Error.
    static Result<std::unique_ptr<Form>> load(Host& host, FrontEnd& frontEnd, FormDef def);

    Host& host() const { return host_; }
    FrontEnd& frontEnd() const { return frontEnd_; }

    // While held, a list bound to a table reads its first rows only, enough
    // for the window's first paint; the rest is read when the list is asked
    // for anything, or by readHeldRows, which also ends the hold.
    void holdListRows() { holdRows_ = true; }
    bool holdsListRows() const { return holdRows_; }
    void readHeldRows();

    // Names ignore case: "Pathslist" and "pathsList" are one object.
    Object* find(std::string_view name) const;
    // For code that names its objects once, at open: aborts with a clear
    // message when there is no such object.
    Object& object(std::string_view name) const;
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
    Object& formObject() const { return *objects_.front(); }
    Object& page() const;

    // Checks every binding names an object and a known event; the first
    // that does not is an Error with a clear message.
    Status bind(std::vector<Binding> bindings);

    // Delivers open: the form, the page, then each object with an open
    // method in tree order, the form's and the page's open running first as
    // prefilters for each.
    void open();
    bool isOpen() const { return open_; }

    // Raw input from the view.
    void pointerMove(Pointer p, bool leftDown);
    void pointerPress(Pointer p);
    void pointerRelease(Pointer p);
    void pointerDoubleClick(Pointer p);
    void pointerLeave(bool leftDown);
    // A right-button press: the menu of the list item under the pointer.
    void pointerMenu(Pointer p);
    // Text the user is typing into a field, not committed yet: Escape puts
    // the field back to its value before it means anything else.
    void typing(Object& field, std::string_view text);
    // A value the user typed into a field, committed (Enter or focus out);
    // a command field runs its command instead. A check set for a plain
    // field may refuse it: the reason goes to the status line and the field
    // keeps the value it had.
    void commitTyped(Object& field, std::string_view text);
    // Gives the reason to refuse a typed value, or nothing to take it.
    using CommitCheck = std::function<std::optional<std::string>(std::string_view text)>;
    Status setCommitCheck(std::string_view field, CommitCheck check);
    // The focus left a typing field: a plain field commits its text, a
    // command field keeps it typed.
    void leaveTyped(Object& field, std::string_view text);
    // Makes the field a command field (see TypedCommand); an unknown name
    // is an Error.
    Status setTypedCommand(std::string_view field, TypedCommand command);
    // Where right-clicks and the Menu key get their menus.
    void setMenus(MenuSource menus) { menus_ = std::move(menus); }
    // As a double-click on item `row` of the list would: selects it and
    // clicks it when it was not selected, then its field's mouseDouble.
    void openItem(Object& list, long row);

    // The keyboard. An unknown name in the map is an Error. Keys on a list
    // act as the pointer would on its selected item: arrows select and
    // click, Enter double-clicks, typed letters select the next item whose
    // name starts with them. Tab and Backtab move the focus, Escape and Alt
    // with a letter click their objects, F5 runs refresh; Escape in a field
    // holding typed text puts its value back instead. A held key repeats
    // only where it moves or types: the others act once per press. Returns
    // whether the key meant something; a typing field keeps the keys it
    // edits with.
    Status setKeyMap(KeyMap map);
    bool keyPress(const KeyPress& key);
    // Every key let go, also in the front end's own windows (a message
    // box, a menu): the engine knows which keys are down, so that a held
    // action key acts once, whatever the toolkit says of its repeats.
    void keyRelease(const KeyRelease& key);
    // A key pressed in a window of the front end's own: true when it is the
    // repeat of a held action key, which that window must not be given.
    bool keyPressElsewhere(const KeyPress& key);
    // The window lost the keyboard: keys let go meanwhile send no release.
    void keyboardLost();
    Object* focus() const { return focus_; }
    void setFocus(Object& object);  // only an object of the Tab order takes it
    // A click at the object's centre, as the pointer would make it, when
    // nothing lies over it there; the pointer is then back where it was.
    bool clickObject(Object& object);
    // What a typed prefix is timed by; tests set their own.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Form services for the methods.
    void msgInfo(const std::string& title, const std::string& text);
    // See FrontEnd::askText; the method waits, as for msgInfo.
    bool askText(const std::string& title, const std::string& prompt, const std::string& initial,
                 const FrontEnd::Acceptor& accept);
    // Gives the typing field the focus with its whole text selected.
    void selectText(Object& field);
    void message(const std::string& text);
    // A line about the selected item of `list` (a list, or the field that
    // holds it); see FrontEnd::statusDetail. It follows the selection: it
    // goes when the list's selection moves or its items are replaced (a
    // move, a new pattern), unless a new line comes for the item selected.
    void detail(const Object& list, const std::string& text);
    // A message written earlier no longer holds (the pattern it blamed has
    // been mended, say): the line loses it if it still shows it.
    void withdraw(const std::string& text);
    void copyText(const std::string& text);
    void formReturn(const std::string& value);
    // attach(title): true when this form's window bears the title.
    bool attach(std::string_view title) const;
    void close();
    void openDocument(FrontEnd::Document kind, const std::string& dosPath);
    const std::string& statusText() const { return status_; }

    // Runs a method, then every event it caused (newValue), each to its end.
    void dispatch(EventKind kind, Object& target, bool preFilter = false);
    // A host event (a change on disk, a program's end): runs as a method
    // would, at once when no method is running, else once the outermost
    // has ended (a method waiting for a message box is still running).
    void hostEvent(std::function<void()> task);
    bool hasMethod(const Object& object, EventKind kind) const;
    void notifyChanged(const Object& object);

private:
    friend class Object;
    friend class ListState;
    Form(Host& host, FrontEnd& frontEnd) : host_(host), frontEnd_(frontEnd) {}
    void pressAt(Pointer p, EventKind kind);
    Object* hitTest(int x, int y) const;     // deepest visible object
    Object* routeTarget(Object* hit) const;  // list -> field, bitmap -> box
    bool contains(const Object& object, int x, int y) const;
    void setPointer(const Pointer& p);
    void updateHover();
    void updatePressed();
    void selectRow(Object* hit, const Pointer& p);
    void post(EventKind kind, Object& target);
    void run(EventKind kind, Object& target, bool preFilter);
    void drain();
    // A list's items or selection changed: a detail about it may go.
    void listChanged(const Object& list);
    void focusAt(Object* hit);
    void moveFocus(int step);
    bool listKey(Object& list, const KeyPress& key);
    void selectAndClick(Object& list, long selection);
    void typeAhead(Object& list, const std::string& text);
    bool typingKey(Object& field, const KeyPress& key);
    bool showMenu(Object& list, long row, const std::optional<Pointer>& at);
    // Runs `code` as a method: the events it raises wait for its end.
    void asMethod(const std::function<void()>& code);
    bool revertTyping(Object& field);
    // The field's typed text is gone (taken, written over by a method, or
    // put back): what refused it no longer holds.
    void typedSettled(const Object& field);

    Host& host_;
    FrontEnd& frontEnd_;
    bool holdRows_ = false;
    std::vector<std::unique_ptr<Object>> objects_;
    std::map<std::pair<const Object*, EventKind>, Method> methods_;
    std::deque<std::pair<EventKind, Object*>> queue_;
    std::deque<std::function<void()>> hostEvents_;
    int depth_ = 0;
    bool open_ = false;
    bool closed_ = false;  // no event reaches a method after close()
    bool leftDown_ = false;
    bool pointerIn_ = false;  // the pointer is on the window
    int pointerX_ = -1, pointerY_ = -1;
    Object* hover_ = nullptr;
    Object* downTarget_ = nullptr;
    Object* pressed_ = nullptr;   // the host button drawn pressed
    bool downWasDouble_ = false;  // a double-click's release gives no mouseClick
    std::string status_;
    std::vector<Object*> focusOrder_;
    Object* focus_ = nullptr;
    Object* cancel_ = nullptr;
    std::map<char, Object*> altKeys_;
    std::function<void()> refresh_;
    std::function<void()> up_;
    std::map<std::string, std::function<void()>> shortcuts_;
    std::map<const Object*, TypedCommand> commands_;
    MenuSource menus_;
    std::map<const Object*, CommitCheck> commitChecks_;
    // The message that refused a field's last typed text, until a text is
    // taken there.
    std::map<const Object*, std::string> refusals_;
    unsigned long messages_ = 0;  // messages written so far
    // The list whose selected item the status line's detail describes, as
    // it stood then; none when no detail is shown.
    const Object* detailList_ = nullptr;
    const void* detailItems_ = nullptr;
    long detailSelection_ = 0;
    std::string typed_;  // the prefix typed into the focused list so far
    HeldKeys held_;
    std::chrono::steady_clock::time_point typedAt_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
};

// A form variable of the methods: `ThisForm.attach("Trovix")`, `ThisForm.close()`.
class FormHandle {
public:
    bool attach(Form& form, std::string_view title);
    void close();
    bool attached() const { return form_ != nullptr; }

private:
    Form* form_ = nullptr;
};

}  // namespace trovix::engine
