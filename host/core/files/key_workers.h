// Threads that make a listing's sort keys, a chunk of names at a time, while
// the directory is still being read, and then share its sort.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/core/text/unicode.h"

namespace trovix {

class KeyWorkers {
public:
    // A task runs on one of the threads, or on the caller's in finish(),
    // with that thread's own collation key writer.
    using Task = std::function<void(CollationKeyWriter& writer)>;

    explicit KeyWorkers(unsigned threads);
    ~KeyWorkers();  // finishes and joins
    KeyWorkers(const KeyWorkers&) = delete;
    KeyWorkers& operator=(const KeyWorkers&) = delete;

    void submit(Task task);
    // Takes part in the work until every task submitted is done.
    void finish();
    // Runs task(0) .. task(count - 1) and waits for them all.
    void forEach(std::size_t count, const std::function<void(std::size_t)>& task);
    unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

    // How many threads a listing of about `expected` names gets: none for a
    // small one, else one less than the processors (the reader is busy on
    // one), at most kMost.
    static unsigned threadsFor(std::size_t expected);

private:
    bool runOne(CollationKeyWriter& writer, std::unique_lock<std::mutex>& lock);
    void work(int creatorCpu);

    std::mutex mutex_;
    std::condition_variable more_, done_;
    std::deque<Task> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::unique_ptr<CollationKeyWriter> callerWriter_;  // for the tasks run in finish()
};

}  // namespace trovix
