// For the start case: prints "size W H" of the watched window and "paint NS"
// (CLOCK_MONOTONIC) once it has painted for the first time, then runs what
// comes next (by default: leaves the process at once).
#pragma once

#include <time.h>
#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace trovix::bench {

class FirstPaint : public QObject {
public:
    // Watches `window`; the report comes after the whole window (its
    // children too, painted in the same pass) is drawn.
    explicit FirstPaint(
        QWidget& window, std::function<void()> then = [] { _exit(0); })
        : then_(std::move(then)) {
        window.installEventFilter(this);
    }

    static long long now() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            auto* window = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    const long long painted = now();
                    std::printf("size %d %d\n", window->width(), window->height());
                    std::printf("paint %lld\n", painted);
                    std::fflush(stdout);
                    then_();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace trovix::bench
