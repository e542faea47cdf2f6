// For the start case: prints "paint NS" (CLOCK_MONOTONIC) once the watched
// window has painted for the first time, and leaves the process at once.
#pragma once

#include <time.h>
#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>

namespace trovix::bench {

class FirstPaint : public QObject {
public:
    // Watches `window`; the report comes after the whole window (its
    // children too, painted in the same pass) is drawn.
    explicit FirstPaint(QWidget& window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [] {
                    timespec ts{};
                    clock_gettime(CLOCK_MONOTONIC, &ts);
                    std::printf("paint %lld\n",
                                static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
                    std::fflush(stdout);
                    _exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace trovix::bench
