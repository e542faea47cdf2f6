// What the host's services ask of the one event thread: to be told when a
// descriptor is ready, to run something later, and to run something as a
// host event. The window gives one on its event loop; tests and programs
// without a window use PollLoop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace trovix {

class EventLoop {
public:
    virtual ~EventLoop() = default;
    using Id = std::uint64_t;  // never 0
    using Task = std::function<void()>;
    // Input: data to read or end of file; Priority: POLLPRI, as the kernel
    // signals a change of the mount table.
    enum class Ready { Input, Priority };

    // `onReady` runs each time `fd` is ready, until unwatch; it may unwatch
    // itself. The descriptor stays the caller's.
    virtual Id watch(int fd, Ready ready, Task onReady) = 0;
    virtual void unwatch(Id id) = 0;
    // Runs `task` once, after `delay`, unless cancelled first.
    virtual Id after(std::chrono::milliseconds delay, Task task) = 0;
    virtual void cancel(Id id) = 0;
    // Runs `task` as a host event: on this thread and never inside an event
    // method or while one waits for a message box; it then runs as a method
    // would.
    virtual void post(Task task) = 0;
};

// An event loop on poll(2).
class PollLoop : public EventLoop {
public:
    Id watch(int fd, Ready ready, Task onReady) override;
    void unwatch(Id id) override;
    Id after(std::chrono::milliseconds delay, Task task) override;
    void cancel(Id id) override;
    // Hands the task to `deliver` when set (a form engine's host event),
    // else runs it at once.
    void post(Task task) override;
    std::function<void(Task)> deliver;

    // Waits at most `timeout` for a descriptor or a timer, then runs what
    // is ready or due.
    void runOnce(std::chrono::milliseconds timeout);
    // Runs until `done` gives true, at most `limit`; gives `done`'s last answer.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

private:
    using Clock = std::chrono::steady_clock;
    struct Watch {
        int fd;
        Ready ready;
        Task onReady;
    };
    struct Timer {
        Clock::time_point due;
        Task task;
    };
    Id next_ = 1;
    std::map<Id, Watch> watches_;
    std::map<Id, Timer> timers_;
};

}  // namespace trovix
