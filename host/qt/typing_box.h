// The box a field that accepts typing is typed into. While it does not have
// the focus, a text too long for it is shown shortened the way the field's
// fit says, and whole in its tooltip.
#pragma once

#include <QLineEdit>

#include "host/engine/formdef.h"

namespace trovix::qt {

class TypingBox : public QLineEdit {
    Q_OBJECT
public:
    TypingBox(engine::TextFit fit, QWidget* parent);

    // The text as shown while the box does not have the focus.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
    engine::TextFit fit_;
};

}  // namespace trovix::qt
