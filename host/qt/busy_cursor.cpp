// The busy cursor on Qt's override cursor stack.
#include "host/qt/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace trovix::qt {

// Each BusyCursor pushes one wait cursor on Qt's stack and counts it in shown_, so that a Pause
// can pop as many as are up, nested ones included, and push the same number back.
int BusyCursor::shown_ = 0;

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++shown_;
}

BusyCursor::~BusyCursor() {
    --shown_;
    QGuiApplication::restoreOverrideCursor();
}

BusyCursor::Pause::Pause() {
    for (; shown_ > 0; --shown_, ++paused_)
        QGuiApplication::restoreOverrideCursor();
}

BusyCursor::Pause::~Pause() {
    for (; paused_ > 0; --paused_, ++shown_)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

}  // namespace trovix::qt
