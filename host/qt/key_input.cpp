// Translating Qt key events for the engine.
#include "host/qt/key_input.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace trovix::qt {

namespace {

using engine::Key;

// Keys that mean the same with or without Shift, so Shift+Down arrives as plain Down. Tab is
// handled before this table is searched, because Shift changes its meaning.
constexpr std::array<std::pair<int, Key>, 12> kKeys = {{
    {Qt::Key_Backspace, Key::Backspace},
    {Qt::Key_Up, Key::Up},
    {Qt::Key_Down, Key::Down},
    {Qt::Key_PageUp, Key::PageUp},
    {Qt::Key_PageDown, Key::PageDown},
    {Qt::Key_Home, Key::Home},
    {Qt::Key_End, Key::End},
    {Qt::Key_Return, Key::Enter},
    {Qt::Key_Enter, Key::Enter},
    {Qt::Key_Backtab, Key::Backtab},
    {Qt::Key_Escape, Key::Escape},
    {Qt::Key_F5, Key::F5},
}};

}  // namespace

// The checks run from chords to plain text, and the first match wins: a Ctrl or Alt combination
// returns inside its own branch and so never reaches the table or is taken as typing.
std::optional<engine::KeyPress> toKeyPress(const QKeyEvent& event, long pageRows) {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (mods & Qt::MetaModifier)
        return std::nullopt;
    engine::KeyPress press;
    press.pageRows = pageRows;
    press.autoRepeat = event.isAutoRepeat();
    press.code = event.nativeScanCode();
    press.time = event.timestamp();
    const int key = event.key();
    if (mods & Qt::ControlModifier) {
        // Ctrl with a letter, whatever the keyboard layout makes it type.
        if ((mods & Qt::AltModifier) || key < Qt::Key_A || key > Qt::Key_Z)
            return std::nullopt;
        press.key = Key::Control;
        press.shift = mods.testFlag(Qt::ShiftModifier);
        // Built from the key code, since text() may hold a control character under Ctrl: Key_C is
        // Key_A + 2, giving "C", upper case with or without Shift.
        press.text = std::string(1, static_cast<char>('A' + (key - Qt::Key_A)));
        return press;
    }
    if (mods & Qt::AltModifier) {
        if (key == Qt::Key_Up || key == Qt::Key_Home) {
            press.alt = true;
            press.key = key == Qt::Key_Up ? Key::Up : Key::Home;
            return press;
        }
        // Alt with a letter, whatever the keyboard layout makes it type.
        if (key < Qt::Key_A || key > Qt::Key_Z)
            return std::nullopt;
        press.alt = true;
        press.text = std::string(1, static_cast<char>('A' + (key - Qt::Key_A)));
        return press;
    }
    // F10 without Shift falls through and, having no printable text, yields nothing.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && (mods & Qt::ShiftModifier))) {
        press.key = Key::Menu;
        return press;
    }
    // Shift+Tab can come as Key_Tab with Shift or as Key_Backtab; the table catches the second.
    if (key == Qt::Key_Tab) {
        press.key = mods & Qt::ShiftModifier ? Key::Backtab : Key::Tab;
        return press;
    }
    for (const auto& [qtKey, ours] : kKeys) {
        if (qtKey == key) {
            press.key = ours;
            return press;
        }
    }
    const QString text = event.text();
    // Lone modifiers have empty text, and Delete's is a control character; both end here.
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    press.key = Key::Text;
    press.text = text.toUtf8().toStdString();
    return press;
}

// Carries the same scan code as the press, so the two match even if modifiers changed in between.
engine::KeyRelease toKeyRelease(const QKeyEvent& event) {
    return engine::KeyRelease{event.nativeScanCode(), event.timestamp()};
}

}  // namespace trovix::qt
