// How the form's looks become pixels: colours, fonts, frames and the host's
// push button face, shared by every widget of the view.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include "host/engine/form.h"

class QPainter;

namespace trovix::qt {

inline constexpr int kTwipsPerPixel = 15;  // at 96 dots per inch

// Twips to logical pixels, rounded; Qt's device pixel ratio scales further.
int twipsToPixels(int twips);

// The object's rectangle in logical pixels of the page. Edges are rounded
// from page twips, so objects that touch in twips touch on the screen.
QRect pageRect(const engine::Object& object);

QColor toQColor(engine::Rgb rgb);
inline const QColor kLightGrey{192, 192, 192};
inline const QColor kGrey{128, 128, 128};
inline const QColor kSelection{0, 0, 128};

// The face as installed ("Arial" and "MS Sans Serif" become the
// metric-compatible Liberation Sans), sized in pixels from points so that
// the layout does not depend on the screen's dots per inch.
QFont toQFont(const engine::Font& font);

// The frame of a Field (sunken) or of a title Text (raised), `width` pixels
// wide, inside `rect`.
void drawFrame(QPainter& painter, const QRect& rect, engine::Frame frame, int width);

// The host's push button: a black outline with rounded corners, a white
// edge top and left, a grey edge bottom and right, a light grey face.
// Pressed, it is sunken: the outline, a grey edge along the top and left
// only, and the face.
void drawPushButton(QPainter& painter, const QRect& rect, bool pressed = false);

}  // namespace trovix::qt
