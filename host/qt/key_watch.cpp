// The application's keys told to the engine.
#include "host/qt/key_watch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "host/qt/key_input.h"

namespace trovix::qt {

KeyWatch::KeyWatch(engine::Form& form, QWidget& own) : QObject(&own), form_(form), own_(own) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyRelease:
            // NOTE: a key event is seen here once for each object it is
            // handed to (its window, its widget, the widget's parents); the
            // engine takes the same release or press again as it took it.
            form_.keyRelease(toKeyRelease(*static_cast<QKeyEvent*>(event)));
            return false;
        case QEvent::KeyPress: {
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || widget->window() == own_.window())
                return false;
            const auto press = toKeyPress(*static_cast<QKeyEvent*>(event), 1);
            return press && form_.keyPressElsewhere(*press);
        }
        case QEvent::ApplicationDeactivate:
            form_.keyboardLost();
            return false;
        default:
            return false;
    }
}

}  // namespace trovix::qt
