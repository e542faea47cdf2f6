// One object of the form drawn as the engine describes it: its fill, frame,
// text or picture. Pointer input passes on to the page, which hands it to
// the engine.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <string_view>

#include "host/engine/form.h"

namespace trovix::qt {

// The pictures by name, as XPM lines; nullptr for an unknown name.
using PictureSource = std::function<const char* const*(std::string_view name)>;

class ObjectWidget : public QWidget {
    Q_OBJECT
public:
    ObjectWidget(const engine::Object& object, const PictureSource& pictures, QWidget* parent);

    const engine::Object& object() const { return object_; }
    // The area inside the frame, where a list or a typing box goes.
    QRect inside() const;
    // A push button drawn pressed: sunken, what it holds one pixel right
    // and down.
    void setPressed(bool pressed);
    bool isPressed() const { return pressed_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool showsText() const;
    // The tooltip: the whole text when the drawing shortened it, else none.
    void setShownWhole(const QString& whole);

    const engine::Object& object_;
    QImage picture_;
    bool pressed_ = false;
};

}  // namespace trovix::qt
