// Keys wherever they go in the application, so that the engine knows which
// keys are down: a held action key acts once, whatever the toolkit says
// of its repeats.
#pragma once

#include <QObject>

#include "host/engine/form.h"

class QWidget;

namespace trovix::qt {

// Watches the whole application: every release, wherever it goes; the
// presses that reach a window other than `own`'s (a message box, a menu),
// where the repeat of a held action key is kept from them; and the
// application losing the keyboard. Presses in `own`'s window reach the
// engine through the page, which alone routes them.
class KeyWatch : public QObject {
public:
    KeyWatch(engine::Form& form, QWidget& own);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    engine::Form& form_;
    QWidget& own_;
};

}  // namespace trovix::qt
