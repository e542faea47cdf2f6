// The table view's reading thread: the requests, and one job at a time,
// the most useful first, each stopped once a newer request makes it
// useless (the jobs themselves are in worker_jobs.cpp).
#include "host/core/grid/worker.h"

#include <algorithm>
#include <cstdlib>

namespace trovix {

namespace {

using Clock = std::chrono::steady_clock;

// Reads waiting beyond this many are dropped, the oldest first.
constexpr std::size_t kReadsKept = 16;

// Two reads near each other serve one scroll; one far from the other is a
// jump that makes the other useless.
bool near(std::size_t a, std::size_t aRows, std::size_t b, std::size_t bRows) {
    // With 40 rows in each read the reach is 80: reads at 100 and 180 are near, reads at 100 and
    // 181 are not.
    const std::size_t reach = 2 * std::max(aRows, bRows);
    // The smaller start is taken from the larger, as an unsigned difference would wrap below zero.
    return (a > b ? a - b : b - a) <= reach;
}

}  // namespace

// Kind and table names are copied before the thread exists, so the window can ask for them later
// without touching the document.
GridWorker::GridWorker(std::unique_ptr<TableDocument> document, std::function<void()> wake)
    : document_(std::move(document)),
      wake_(std::move(wake)),
      kind_(document_->kind()),
      names_(document_->tableNames()) {
    // Must come before the thread starts: from then on the document belongs to that thread alone.
    document_->watch(&stop_);
    // Started last, since run() uses the mutex, the queues and the signal at once.
    thread_ = std::thread([this] { run(); });
}

GridWorker::~GridWorker() {
    {
        // next() looks at closing_ before it clears the signal, both under this lock, so the stop
        // raised here is not taken back. Requests still queued are not carried out.
        std::lock_guard lock(mutex_);
        closing_ = true;
        stop_.raise();
    }
    wakeWorker_.notify_all();
    // The grid belongs to the worker until its thread has ended, so nothing of it may be released
    // before this.
    thread_.join();
    // The grid before the document whose file it reads.
    grid_.reset();
}

// NOTE: called with mutex_ held; stops the job at work when it is useless.
void GridWorker::stopIf(bool useless) {
    if (useless)
        stop_.raise();
}

void GridWorker::open(std::size_t table, bool firstThatOpens, bool again) {
    {
        std::lock_guard lock(mutex_);
        // One slot, not a queue: a newer request replaces an open that has not begun. A sort still
        // waiting was meant for the table being left and goes with it, while reads stay queued for
        // next() to judge by their epoch.
        open_ = Open{table, firstThatOpens, again};
        sort_.reset();
        // An older open at work is stopped too; a rest is left to finish.
        stopIf(running_ != Job::None && running_ != Job::Rest);
    }
    wakeWorker_.notify_all();
}

void GridWorker::read(std::uint64_t epoch, std::size_t first, std::size_t rows) {
    bool wakeFront = false;
    {
        std::lock_guard lock(mutex_);
        reads_.push_back({epoch, first, rows});
        // Reads are served from the back, so the front one has waited longest and is given up
        // first: a 17th waiting read drops it, with an event that tells the window not to expect
        // its rows.
        while (reads_.size() > kReadsKept) {
            Event dropped;
            dropped.kind = Event::Kind::Dropped;
            dropped.epoch = reads_.front().epoch;
            dropped.first = reads_.front().first;
            dropped.rows = reads_.front().rows;
            events_.push_back(std::move(dropped));
            reads_.pop_front();
            wakeFront = !wakePending_;
            wakePending_ = true;
        }
        // A search stopped goes on from where it was, after the read.
        stopIf(
            running_ == Job::Count || running_ == Job::Search ||
            (running_ == Job::Read && !near(runningRead_.first, runningRead_.rows, first, rows)));
    }
    wakeWorker_.notify_all();
    // Called without the lock, because a callback that goes straight to take() would lock mutex_ a
    // second time on the same thread.
    if (wakeFront)
        wake_();
}

void GridWorker::sort(int column, bool descending) {
    {
        std::lock_guard lock(mutex_);
        // Only the latest sort is kept. An open at work is not stopped for it; the sort waits here
        // until next() comes to it.
        sort_ = Sort{column, descending};
        stopIf(running_ == Job::Read || running_ == Job::Count || running_ == Job::Sort ||
               running_ == Job::Search);
    }
    wakeWorker_.notify_all();
}

void GridWorker::allowCounting() {
    {
        std::lock_guard lock(mutex_);
        countingAllowed_ = true;
    }
    wakeWorker_.notify_all();
}

std::uint64_t GridWorker::find(std::uint64_t epoch, std::size_t row, std::size_t column,
                               Match match) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        Search search;
        // Ids begin at 1, which leaves 0 in runningSearch_ to mean no search.
        search.id = id = ++jobs_;
        search.epoch = epoch;
        search.fromRow = search.at = row;
        search.fromColumn = column;
        search.match = std::move(match);
        search.started = Clock::now();
        searches_.push_back(std::move(search));
        // Only counting gives way to a search; a read, a sort or another search at work goes on.
        stopIf(running_ == Job::Count);
    }
    wakeWorker_.notify_all();
    return id;
}

std::uint64_t GridWorker::collect(std::uint64_t epoch,
                                  std::vector<std::pair<std::size_t, std::size_t>> ranges) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        Search search;
        search.id = id = ++jobs_;
        search.epoch = epoch;
        search.copy = true;
        search.ranges = std::move(ranges);
        // front() of an empty vector is undefined, so a copy without ranges starts at 0.
        search.at = search.ranges.empty() ? 0 : search.ranges.front().first;
        search.started = Clock::now();
        searches_.push_back(std::move(search));
        stopIf(running_ == Job::Count);
    }
    wakeWorker_.notify_all();
    return id;
}

void GridWorker::cancel(std::uint64_t job) {
    std::lock_guard lock(mutex_);
    // A search is either in the queue or, once run() has taken it out, known by runningSearch_.
    // run() moves it from one to the other under this same lock, so it cannot slip between the two
    // checks.
    searches_.erase(std::remove_if(searches_.begin(), searches_.end(),
                                   [&](const Search& s) { return s.id == job; }),
                    searches_.end());
    if (running_ == Job::Search && runningSearch_ == job) {
        runningSearch_ = 0;  // not queued again
        stop_.raise();
    }
}

std::vector<GridWorker::Event> GridWorker::take() {
    std::lock_guard lock(mutex_);
    // Cleared together with taking the events, so that the next one posted wakes the window again.
    wakePending_ = false;
    return std::exchange(events_, {});
}

GridWorker::Activity GridWorker::activity() const {
    std::lock_guard lock(mutex_);
    return activity_;
}

void GridWorker::post(Event event) {
    bool callWake = false;
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        // One wake serves all events up to the next take(): a second and third posted before it
        // find wakePending_ set and stay quiet.
        callWake = !wakePending_;
        wakePending_ = true;
    }
    if (callWake)
        wake_();
}

void GridWorker::postCount() {
    if (!grid_)
        return;
    // The grid is asked without the lock, as only the worker's thread, on which this runs, may
    // touch it.
    Count count{grid_->rowCount(), grid_->counted(), grid_->hiddenCount(), grid_->notes()};
    {
        std::lock_guard lock(mutex_);
        // Kept for next(), which decides on counting without asking the grid. It is set before the
        // comparison below, so it follows the grid even when no event goes out.
        gridCounted_ = count.counted;
    }
    if (count == sent_)
        return;
    // Copied first, since the count itself is moved into the event.
    sent_ = count;
    countSent_ = Clock::now();
    Event e;
    e.kind = Event::Kind::Counted;
    e.count = std::move(count);
    post(std::move(e));
}

// The next job, the most useful first; waits while there is none.
GridWorker::Job GridWorker::next(std::unique_lock<std::mutex>& lock) {
    // From here until a job is picked, requests see None and have nothing to stop.
    running_ = Job::None;
    for (;;) {
        if (closing_)
            return Job::Exit;
        // A stop meant for the job just ended must not end the next one. As running_ changes under
        // the same lock, a stop aimed at the job picked below can only be raised after this.
        stop_.clear();
        if (open_)
            return running_ = Job::Open;
        // A sort asked for while no table is open stays waiting until there is a grid.
        if (sort_ && grid_)
            return running_ = Job::Sort;
        while (!reads_.empty()) {
            // The newest read comes first. One of another epoch, or with no grid to read from,
            // leaves the queue as Dropped.
            const Read read = reads_.back();
            if (read.epoch == epoch_ && grid_) {
                runningRead_ = read;
                // The read is left in the queue: run() takes it from the back with the lock still
                // held, so it is the same one.
                return running_ = Job::Read;
            }
            reads_.pop_back();
            Event dropped;
            dropped.kind = Event::Kind::Dropped;
            dropped.epoch = read.epoch;
            dropped.first = read.first;
            dropped.rows = read.rows;
            events_.push_back(std::move(dropped));
            if (!wakePending_) {
                wakePending_ = true;
                lock.unlock();
                wake_();
                lock.lock();
            }
        }
        if (!searches_.empty() && grid_)
            return running_ = Job::Search;
        // Counting comes after opening, sorting, reads and searches, so it runs only when none of
        // them can.
        if (countingAllowed_ && grid_ && !gridCounted_)
            return running_ = Job::Count;
        if (restAt_ && Clock::now() >= *restAt_) {
            // Reset, so that one due time gives one rest.
            restAt_.reset();
            return running_ = Job::Rest;
        }
        if (restAt_)
            wakeWorker_.wait_until(lock, *restAt_);
        else
            wakeWorker_.wait(lock);
    }
}

void GridWorker::run() {
    // The lock is held except while a job works, which is when the window can add requests or stop
    // the job. Each case therefore copies what it needs and takes the request out before
    // unlocking; a newer request that arrives meanwhile stays for the next round instead of being
    // wiped with the old one.
    std::unique_lock lock(mutex_);
    for (;;) {
        const Job job = next(lock);
        if (job == Job::Exit)
            return;
        activity_ = Activity{};
        activity_.since = Clock::now();
        switch (job) {
            case Job::Open: {
                const Open open = *open_;
                open_.reset();
                activity_.what = Activity::What::Opening;
                lock.unlock();
                runOpen(open);
                break;
            }
            case Job::Sort: {
                const Sort sort = *sort_;
                sort_.reset();
                activity_.what = Activity::What::Sorting;
                lock.unlock();
                runSort(sort);
                break;
            }
            case Job::Read: {
                const Read read = reads_.back();
                reads_.pop_back();
                activity_.what = Activity::What::Reading;
                activity_.first = read.first;
                activity_.rows = read.rows;
                lock.unlock();
                runRead(read);
                break;
            }
            case Job::Search: {
                // Searches and copies share one queue, the oldest first, and each turn is a single
                // step, so that next() can put more urgent work between two steps.
                Search search = std::move(searches_.front());
                searches_.pop_front();
                // With the search out of the queue, this id is how cancel() finds it.
                runningSearch_ = search.id;
                activity_.what = search.copy ? Activity::What::Copying : Activity::What::Finding;
                activity_.first = search.at;
                lock.unlock();
                runSearch(search);
                break;
            }
            case Job::Count:
                activity_.what = Activity::What::Counting;
                lock.unlock();
                runCount();
                break;
            case Job::Rest:
                lock.unlock();
                grid_->rest();
                break;
            default:
                lock.unlock();
                break;
        }
        // next() expects the lock held, and takes the finished job out of running_ under it.
        lock.lock();
    }
}

}  // namespace trovix
