// The key threads of a large listing.
#include "host/core/files/key_workers.h"

#include <sched.h>

#include <algorithm>

namespace trovix {

namespace {

// Names a listing holds before it starts threads: below it the keys cost
// less than starting them.
constexpr std::size_t kThreadedFrom = 16384;
constexpr unsigned kMost = 4;

// A new thread may start on the CPU of the thread that made it and take
// turns with it there (it does where the scheduler does not spread new
// threads, as in many virtual machines): it steps off that CPU at once, and
// may then go anywhere.
void leaveCpu(int cpu) {
    cpu_set_t allowed;
    if (cpu < 0 || cpu >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    if (CPU_COUNT(&others) == 0 || sched_setaffinity(0, sizeof others, &others) != 0)
        return;
    sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace

unsigned KeyWorkers::threadsFor(std::size_t expected) {
    if (expected < kThreadedFrom)
        return 0;
    const unsigned cpus = std::thread::hardware_concurrency();
    return std::min(kMost, cpus > 1 ? cpus - 1 : 0);
}

KeyWorkers::KeyWorkers(unsigned threads) {
    const int cpu = sched_getcpu();
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this, cpu] { work(cpu); });
}

KeyWorkers::~KeyWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    more_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void KeyWorkers::submit(Task task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    more_.notify_one();
}

void KeyWorkers::forEach(std::size_t count, const std::function<void(std::size_t)>& task) {
    for (std::size_t i = 0; i < count; ++i)
        submit([&task, i](CollationKeyWriter&) { task(i); });
    finish();
}

bool KeyWorkers::runOne(CollationKeyWriter& writer, std::unique_lock<std::mutex>& lock) {
    if (queue_.empty())
        return false;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    task(writer);
    lock.lock();
    if (--running_ == 0 && queue_.empty())
        done_.notify_all();
    return true;
}

void KeyWorkers::finish() {
    if (!callerWriter_)
        callerWriter_ = std::make_unique<CollationKeyWriter>();
    std::unique_lock lock(mutex_);
    while (runOne(*callerWriter_, lock)) {
    }
    done_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void KeyWorkers::work(int creatorCpu) {
    leaveCpu(creatorCpu);
    CollationKeyWriter writer;
    std::unique_lock lock(mutex_);
    for (;;) {
        more_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (runOne(writer, lock))
            continue;
        if (stopping_)
            return;
    }
}

}  // namespace trovix
