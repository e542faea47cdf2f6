// A typing box that shortens what it cannot show whole.
#include "host/qt/typing_box.h"

#include <QPainter>

#include "host/qt/elide.h"

namespace trovix::qt {

namespace {
// What QLineEdit keeps between its edge and its text.
constexpr int kLineEditMargin = 2;
}  // namespace

TypingBox::TypingBox(engine::TextFit fit, QWidget* parent)
    : QLineEdit(parent), fit_(std::move(fit)) {}

QRect TypingBox::textArea() const {
    const QMargins m = textMargins();
    // With no text margins, a contents width of 100 leaves 96 for the text; shownText() fits to
    // this width and paintEvent() draws in it.
    return contentsRect().marginsRemoved(m).adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
}

QString TypingBox::shownText() const {
    if (hasFocus())
        return text();
    return fitText(text(), fit_, fontMetrics(), textArea().width());
}

void TypingBox::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    const bool shortened = shown != text();
    // Empty when the text fits, so a tooltip set from outside is cleared at the next paint.
    const QString tip = shortened ? text() : QString();
    if (toolTip() != tip)
        setToolTip(tip);
    if (!shortened) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Reached only without the focus, as shownText() gives a focused box its whole text; so no
    // typing cursor has to be drawn here.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    p.setFont(font());
    p.drawText(textArea(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace trovix::qt
