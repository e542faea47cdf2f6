// An event loop on poll(2), for programs and tests without a window.
#include "host/core/system/event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "host/core/base/syscalls.h"

namespace trovix {

// Hands out ids from one counter shared with `after`, so a watch and a timer never have the same
// id. `runOnce` polls what is stored here and runs the callbacks on the calling thread; nothing
// happens between its calls.
EventLoop::Id PollLoop::watch(int fd, Ready ready, Task onReady) {
    const Id id = next_++;
    watches_.emplace(id, Watch{fd, ready, std::move(onReady)});
    return id;
}

void PollLoop::unwatch(Id id) {
    watches_.erase(id);
}

EventLoop::Id PollLoop::after(std::chrono::milliseconds delay, Task task) {
    const Id id = next_++;
    timers_.emplace(id, Timer{Clock::now() + delay, std::move(task)});
    return id;
}

void PollLoop::cancel(Id id) {
    timers_.erase(id);
}

void PollLoop::post(Task task) {
    if (deliver)
        deliver(std::move(task));
    else
        task();
}

void PollLoop::runOnce(std::chrono::milliseconds timeout) {
    const Clock::time_point now = Clock::now();
    // Shortens the wait to the nearest timer. Rounding up keeps poll from waking early: a timer
    // 2.3 ms away gives 3 ms. An overdue one gives 0, as a negative timeout would make poll wait
    // without end.
    for (const auto& [id, timer] : timers_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now);
        timeout = std::min(timeout, std::max(left, std::chrono::milliseconds(0)));
    }
    std::vector<pollfd> fds;
    std::vector<Id> ids;
    for (const auto& [id, w] : watches_) {
        fds.push_back(
            pollfd{w.fd, static_cast<short>(w.ready == Ready::Input ? POLLIN : POLLPRI), 0});
        ids.push_back(id);
    }
    const int n = retryInterrupted(
        [&] { return ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())); });
    for (std::size_t i = 0; n > 0 && i < fds.size(); ++i) {
        // A callback may have unwatched this one, or others.
        auto it = watches_.find(ids[i]);
        // `revents` can also hold POLLHUP or POLLERR, which poll reports unasked, so a closed pipe
        // wakes its watch too.
        if (fds[i].revents == 0 || it == watches_.end())
            continue;
        // Runs a copy, since the callback may unwatch itself and so destroy the stored function.
        Task onReady = it->second.onReady;
        onReady();
    }
    const Clock::time_point after = Clock::now();
    // Due ids are gathered first, so a timer that a task adds waits for the next `runOnce`, even
    // with no delay.
    std::vector<Id> due;
    for (const auto& [id, timer] : timers_) {
        if (timer.due <= after)
            due.push_back(id);
    }
    for (Id id : due) {
        auto it = timers_.find(id);
        if (it == timers_.end())
            continue;
        Task task = std::move(it->second.task);
        // Erased before it runs, so the task may change `timers_` freely.
        timers_.erase(it);
        task();
    }
}

bool PollLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left <= std::chrono::milliseconds(0))
            return done();
        // Waits in slices of at most 50 ms, so `done` is asked again even when no descriptor or
        // timer stirs: a limit of 120 ms gives waits of about 50, 50 and 20.
        runOnce(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

}  // namespace trovix
