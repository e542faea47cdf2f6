// Drawing one form object: fill, frame, text or picture.
#include "host/qt/object_widget.h"

#include <QPainter>

#include "host/qt/elide.h"
#include "host/qt/look.h"

namespace trovix::qt {

ObjectWidget::ObjectWidget(const engine::Object& object, const PictureSource& pictures,
                           QWidget* parent)
    : QWidget(parent), object_(object) {
    // Qt drops a move without a button at the first widget that does not
    // track the mouse; tracked, the move passes on up to the page.
    setMouseTracking(true);
    // NOTE: a press belongs to the widget under it until the release, and
    // Qt drops the release when that widget is hidden meanwhile, as the
    // Exit control's pictures are. So what holds no list or typing box
    // lets the pointer through to the page, which the form never hides.
    if (object.kind() != engine::Kind::Field)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    const engine::Look& look = object.def().look;
    if (look.font)
        setFont(toQFont(*look.font));
    if (!look.picture.empty() && pictures) {
        if (const char* const* xpm = pictures(look.picture))
            picture_ = QImage(xpm);
    }
    // A label is named by its own text.
    const engine::ObjectDef& d = object.def();
    const std::string& name =
        d.accessibleName.empty() && d.kind == engine::Kind::Text ? d.text : d.accessibleName;
    if (!name.empty())
        setAccessibleName(QString::fromStdString(name));
}

QRect ObjectWidget::inside() const {
    const engine::Look& look = object_.def().look;
    const int f = look.frame == engine::Frame::None ? 0 : twipsToPixels(look.frameTwips);
    return rect().adjusted(f, f, -f, -f);
}

void ObjectWidget::setPressed(bool pressed) {
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    const int step = pressed ? 1 : -1;
    for (QObject* child : children()) {
        if (auto* part = qobject_cast<QWidget*>(child))
            part->move(part->pos() + QPoint(step, step));
    }
    update();
}

// Labels and plain fields show their value; a field holding a list or a
// typing box leaves that to the widget inside it.
bool ObjectWidget::showsText() const {
    const engine::ObjectDef& d = object_.def();
    if (d.kind == engine::Kind::Text)
        return true;
    if (d.kind != engine::Kind::Field || d.acceptsTyping)
        return false;
    for (const engine::Object* child : object_.children()) {
        if (child->kind() == engine::Kind::List)
            return false;
    }
    return true;
}

void ObjectWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const engine::ObjectDef& d = object_.def();
    const engine::Look& look = d.look;
    if (d.kind == engine::Kind::Button || look.frame == engine::Frame::PushButton) {
        drawPushButton(p, rect(), pressed_);
    } else {
        if (look.background)
            p.fillRect(rect(), toQColor(*look.background));
        drawFrame(p, rect(), look.frame, twipsToPixels(look.frameTwips));
    }
    if (!picture_.isNull()) {
        // Pixel art stays sharp: no smoothing, whatever the device pixel ratio.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(rect(), picture_);
    }
    if (showsText()) {
        const std::string value = object_.value();
        if (value.empty()) {
            setShownWhole(QString());
            return;
        }
        p.setPen(look.textColour ? toQColor(*look.textColour) : QColor(Qt::black));
        p.setFont(font());
        QRect area = inside();
        int align = Qt::AlignLeft | Qt::AlignTop;
        if (d.kind == engine::Kind::Field) {
            area.adjust(2, 0, -2, 0);
            align = Qt::AlignLeft | Qt::AlignVCenter;
        }
        if (look.centred)
            align = Qt::AlignCenter;
        // No more of a huge value than a screen shows is measured; what is
        // too long is shortened as the object's fit says, whole in the tooltip.
        // Fixed labels are drawn as designed.
        const QString whole = screenText(value);
        const QString shown = d.kind == engine::Kind::Field
                                  ? fitText(whole, d.fit, p.fontMetrics(), area.width())
                                  : whole;
        p.drawText(area, align | Qt::TextSingleLine, shown);
        setShownWhole(shown == whole ? QString() : whole);
        return;
    }
    setShownWhole(QString());
}

void ObjectWidget::setShownWhole(const QString& whole) {
    if (toolTip() != whole)
        setToolTip(whole);
}

}  // namespace trovix::qt
