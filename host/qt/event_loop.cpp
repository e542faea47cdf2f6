// The host's event loop on Qt's.
#include "host/qt/event_loop.h"

#include <QSocketNotifier>
#include <QTimer>

#include "host/engine/form.h"

namespace trovix::qt {

// Descriptors and delays become Qt notifiers and timers owned by this object, each found again
// through a map by its id. Both maps take their ids from the one counter, so a watch and a timer
// never share one. Ending an unknown or already ended id does nothing.
QtEventLoop::QtEventLoop(QObject* parent) : QObject(parent) {}

QtEventLoop::~QtEventLoop() = default;  // the notifiers and timers are children

EventLoop::Id QtEventLoop::watch(int fd, Ready ready, Task onReady) {
    const Id id = next_++;
    auto* notifier = new QSocketNotifier(
        fd, ready == Ready::Input ? QSocketNotifier::Read : QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this,
            [onReady = std::move(onReady)] { onReady(); });
    notifiers_[id] = notifier;
    return id;
}

void QtEventLoop::unwatch(Id id) {
    auto it = notifiers_.find(id);
    if (it == notifiers_.end())
        return;
    // It may be the one whose signal runs now.
    it->second->setEnabled(false);
    it->second->deleteLater();
    notifiers_.erase(it);
}

EventLoop::Id QtEventLoop::after(std::chrono::milliseconds delay, Task task) {
    const Id id = next_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id, task = std::move(task)] {
        // The entry goes before the task runs, so a task that cancels its own id finds nothing.
        // The timer itself is deleted later, which keeps this lambda and its captures alive while
        // the task runs.
        cancel(id);
        task();
    });
    timers_[id] = timer;
    timer->start(delay);
    return id;
}

void QtEventLoop::cancel(Id id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

void QtEventLoop::post(Task task) {
    if (form_)
        form_->hostEvent(std::move(task));
    else
        task();
}

}  // namespace trovix::qt
