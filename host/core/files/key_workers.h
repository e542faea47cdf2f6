// Threads that make a listing's sort keys, a chunk of names at a time, while
// the directory is still being read.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/core/text/unicode.h"

namespace trovix {

class KeyWorkers {
public:
    // `job` runs once per submitted chunk, on one of the threads or on the
    // caller's in finish(), with that thread's own collation key writer.
    using Job = std::function<void(void* chunk, CollationKeyWriter& writer)>;

    KeyWorkers(unsigned threads, Job job);
    ~KeyWorkers();  // finishes and joins
    KeyWorkers(const KeyWorkers&) = delete;
    KeyWorkers& operator=(const KeyWorkers&) = delete;

    void submit(void* chunk);
    // Takes part in the work until every chunk submitted is done.
    void finish();

    // How many threads a listing of about `expected` names gets: none for a
    // small one, else one less than the processors (the reader is busy on
    // one), at most kMost.
    static unsigned threadsFor(std::size_t expected);

private:
    bool runOne(CollationKeyWriter& writer, std::unique_lock<std::mutex>& lock);
    void work(int creatorCpu);

    Job job_;
    std::mutex mutex_;
    std::condition_variable more_, done_;
    std::deque<void*> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace trovix
