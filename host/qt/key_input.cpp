// Translating Qt key events for the engine.
#include "host/qt/key_input.h"

#include <QKeyEvent>

namespace trovix::qt {

std::optional<engine::KeyPress> toKeyPress(const QKeyEvent& event, long pageRows) {
    using engine::Key;
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ControlModifier | Qt::MetaModifier))
        return std::nullopt;
    engine::KeyPress press;
    press.pageRows = pageRows;
    const int key = event.key();
    if (mods & Qt::AltModifier) {
        // Alt with a letter, whatever the keyboard layout makes it type.
        if (key < Qt::Key_A || key > Qt::Key_Z)
            return std::nullopt;
        press.alt = true;
        press.text = std::string(1, static_cast<char>('A' + (key - Qt::Key_A)));
        return press;
    }
    switch (key) {
        case Qt::Key_Up: press.key = Key::Up; return press;
        case Qt::Key_Down: press.key = Key::Down; return press;
        case Qt::Key_PageUp: press.key = Key::PageUp; return press;
        case Qt::Key_PageDown: press.key = Key::PageDown; return press;
        case Qt::Key_Home: press.key = Key::Home; return press;
        case Qt::Key_End: press.key = Key::End; return press;
        case Qt::Key_Return:
        case Qt::Key_Enter: press.key = Key::Enter; return press;
        case Qt::Key_Backtab: press.key = Key::Backtab; return press;
        case Qt::Key_Tab:
            press.key = mods & Qt::ShiftModifier ? Key::Backtab : Key::Tab;
            return press;
        case Qt::Key_Escape: press.key = Key::Escape; return press;
        case Qt::Key_F5: press.key = Key::F5; return press;
        default: break;
    }
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    press.key = Key::Text;
    press.text = text.toUtf8().toStdString();
    return press;
}

}  // namespace trovix::qt
