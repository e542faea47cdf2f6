// Colours, fonts, frames and the push button face of the form's objects.
#include "host/qt/look.h"

#include <QPainter>
#include <cmath>

namespace trovix::qt {

int twipsToPixels(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect pageRect(const engine::Object& object) {
    const engine::ObjectDef& d = object.def();
    const int left = twipsToPixels(object.pageX());
    const int top = twipsToPixels(object.pageY());
    const int right = twipsToPixels(object.pageX() + d.w);
    const int bottom = twipsToPixels(object.pageY() + d.h);
    return QRect(left, top, right - left, bottom - top);
}

QColor toQColor(engine::Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

QFont toQFont(const engine::Font& font) {
    QString face = QString::fromStdString(font.face);
    if (face == QLatin1String("Arial") || face == QLatin1String("MS Sans Serif"))
        face = QStringLiteral("Liberation Sans");
    QFont f(face);
    f.setStyleHint(QFont::SansSerif);
    // One point is 20 twips and one pixel 15.
    f.setPixelSize(static_cast<int>(std::lround(font.points * 20.0 / kTwipsPerPixel)));
    f.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
    return f;
}

namespace {

// One ring of a bevel, `inset` pixels in: `topLeft` along the top and left,
// `bottomRight` along the bottom and right (which wins the corners there).
void ring(QPainter& p, const QRect& r, int inset, const QColor& topLeft,
          const QColor& bottomRight) {
    const QRect in = r.adjusted(inset, inset, -inset, -inset);
    if (in.width() <= 0 || in.height() <= 0)
        return;
    p.fillRect(QRect(in.left(), in.top(), in.width(), 1), topLeft);
    p.fillRect(QRect(in.left(), in.top(), 1, in.height()), topLeft);
    p.fillRect(QRect(in.left(), in.bottom(), in.width(), 1), bottomRight);
    p.fillRect(QRect(in.right(), in.top(), 1, in.height()), bottomRight);
}

}  // namespace

void drawFrame(QPainter& p, const QRect& r, engine::Frame frame, int width) {
    if (width <= 0)
        return;
    switch (frame) {
        case engine::Frame::Field:
            // Sunken: light from the upper left falls on the lower right edge.
            ring(p, r, 0, kGrey, Qt::white);
            if (width > 1)
                ring(p, r, 1, Qt::black, kLightGrey);
            break;
        case engine::Frame::Title:
            ring(p, r, 0, Qt::white, kGrey);
            if (width > 1)
                ring(p, r, 1, kLightGrey, Qt::black);
            break;
        case engine::Frame::PushButton:
            drawPushButton(p, r);
            break;
        case engine::Frame::None:
            break;
    }
}

void drawPushButton(QPainter& p, const QRect& r, bool pressed) {
    if (r.width() < 6 || r.height() < 6)
        return;
    p.fillRect(r.adjusted(1, 1, -1, -1), kLightGrey);
    // The outline leaves its corner pixels out, which rounds the corners.
    p.fillRect(QRect(r.left() + 1, r.top(), r.width() - 2, 1), Qt::black);
    p.fillRect(QRect(r.left() + 1, r.bottom(), r.width() - 2, 1), Qt::black);
    p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), Qt::black);
    p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), Qt::black);
    const QRect face = r.adjusted(1, 1, -1, -1);
    if (pressed) {
        p.fillRect(QRect(face.left(), face.top(), face.width(), 1), kGrey);
        p.fillRect(QRect(face.left(), face.top(), 1, face.height()), kGrey);
        return;
    }
    ring(p, face, 0, Qt::white, kGrey);
    ring(p, face, 1, Qt::white, kGrey);
}

}  // namespace trovix::qt
