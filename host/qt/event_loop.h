// The host's event loop on Qt's: descriptors through socket notifiers,
// timers, and host events handed to the form's engine.
#pragma once

#include <QObject>
#include <map>

#include "host/core/system/event_loop.h"

class QSocketNotifier;
class QTimer;

namespace trovix::engine {
class Form;
}

namespace trovix::qt {

class QtEventLoop : public QObject, public EventLoop {
    Q_OBJECT
public:
    explicit QtEventLoop(QObject* parent = nullptr);
    ~QtEventLoop() override;

    // Host events go to this form's engine from now on; before, they run
    // at once.
    void setForm(engine::Form* form) { form_ = form; }

    Id watch(int fd, Ready ready, Task onReady) override;
    void unwatch(Id id) override;
    Id after(std::chrono::milliseconds delay, Task task) override;
    void cancel(Id id) override;
    void post(Task task) override;

private:
    Id next_ = 1;
    std::map<Id, QSocketNotifier*> notifiers_;
    std::map<Id, QTimer*> timers_;
    engine::Form* form_ = nullptr;
};

}  // namespace trovix::qt
