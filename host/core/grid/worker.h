// A table document read on a thread of its own, so that no file can keep
// the window that shows it waiting: the window asks for rows, a sort, a
// search or a copy, and hears of them when they are done; counting goes on
// while it asks for nothing.
//
// The rules, one thread each side:
// - Only the worker's thread touches the document and its grid.
// - Requests come from one other thread (the window's); each newer one
//   stops the work it makes useless, or that would keep it waiting:
//   opening a table stops everything, a sort stops reads, counting,
//   searches and an older sort, a read stops counting, a search (which
//   goes on after it) and a read far from it. A stopped read is Dropped;
//   the rest of stopped work is dropped silently.
// - Events come out in the order they happened, through take(); `wake`
//   says that some wait (once until they are taken).
// - Rows carry the epoch of the order they are in: opening a table or a
//   sort that succeeds starts a new one, and reads asked for in an older
//   epoch are Dropped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/core/grid/grid.h"

namespace trovix {

class GridWorker {
public:
    // Text bytes one block of rows holds, at most (one row at least).
    static constexpr std::size_t kBlockBytes = 2u << 20;
    // A copy's text, at most.
    static constexpr std::size_t kCopyBytes = 16u << 20;

    // What the table knows of its rows.
    struct Count {
        std::size_t rows = 0;
        bool counted = false;
        std::size_t hidden = 0;
        std::vector<std::string> notes;
        bool operator==(const Count&) const = default;
    };

    struct Event {
        enum class Kind {
            Opened,      // table, columns, count: a new epoch
            OpenFailed,  // table, error
            Rows,        // first and count asked, block
            ReadFailed,  // first and count asked, error
            Dropped,     // first and count asked: stopped, or of an older epoch
            Counted,     // count
            Sorted,      // count: a new epoch
            SortFailed,  // error; `unsorted`: back in the table's own order, a new epoch
            Found,       // job, row, column
            NotFound,    // job, error for a search cut short
            Collected,   // job, block (cut short: `more`)
        };
        Kind kind = Kind::Counted;
        std::uint64_t epoch = 0;
        std::size_t table = 0;
        std::vector<GridColumn> columns;
        Count count;
        std::size_t first = 0, rows = 0;
        GridBlock block;
        std::optional<Error> error;
        std::uint64_t job = 0;
        std::size_t row = 0, column = 0;
        bool more = false;
        bool unsorted = false;
    };

    // What the worker's thread is doing, for the window's foot line.
    struct Activity {
        enum class What { Idle, Opening, Reading, Sorting, Counting, Finding, Copying };
        What what = What::Idle;
        std::chrono::steady_clock::time_point since;
        std::size_t first = 0, rows = 0;  // reading: the rows asked for; finding: the row at
    };

    // True when the text of `column` in a row holds what is looked for.
    using Match = std::function<bool(std::size_t column, const std::string& text)>;

    // `wake` is called on the worker's thread when events wait.
    GridWorker(std::unique_ptr<TableDocument> document, std::function<void()> wake);
    ~GridWorker();  // stops what runs and waits for the thread
    GridWorker(const GridWorker&) = delete;
    GridWorker& operator=(const GridWorker&) = delete;

    std::string kind() const { return kind_; }
    const std::vector<std::string>& tableNames() const { return names_; }

    // Opens this table; with `firstThatOpens` the first from it on that
    // opens; with `again` the file afresh (as it is now) first.
    void open(std::size_t table, bool firstThatOpens = false, bool again = false);
    void read(std::uint64_t epoch, std::size_t first, std::size_t rows);
    void sort(int column, bool descending);
    // Counting runs only once allowed (the window's first paint done).
    void allowCounting();
    // The next cell after (row, column) whose text matches, row by row,
    // from the top again after the end; a job of its own.
    std::uint64_t find(std::uint64_t epoch, std::size_t row, std::size_t column, Match match);
    // Rows of these [first, last] ranges, whole within kCopyBytes.
    std::uint64_t collect(std::uint64_t epoch,
                          std::vector<std::pair<std::size_t, std::size_t>> ranges);
    void cancel(std::uint64_t job);

    std::vector<Event> take();
    Activity activity() const;

private:
    struct Read {
        std::uint64_t epoch;
        std::size_t first, rows;
    };
    struct Open {
        std::size_t table;
        bool firstThatOpens, again;
    };
    struct Sort {
        int column;
        bool descending;
    };
    struct Search {
        std::uint64_t id = 0, epoch = 0;
        bool copy = false;
        // find: from this cell on; the next row to look at, and whether
        // the end has been passed
        std::size_t fromRow = 0, fromColumn = 0, at = 0;
        bool wrapped = false, anchored = false;
        Match match;
        std::chrono::steady_clock::time_point started;
        // collect
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        GridBlock copied;
    };
    enum class Job { None, Exit, Open, Sort, Read, Search, Count, Rest };

    void run();
    Job next(std::unique_lock<std::mutex>& lock);
    void stopIf(bool useless);
    void post(Event event);
    void postCount();

    void runOpen(const Open& open);
    void runSort(const Sort& sort);
    void runRead(const Read& read);
    void runSearch(Search& search);  // one step
    // One step of a search or a copy; true when it is done.
    bool findStep(Search& search);
    bool collectStep(Search& search);
    void runCount();

    // The worker's own, touched on its thread alone.
    std::unique_ptr<TableDocument> document_;
    std::unique_ptr<Grid> grid_;
    Count sent_;  // the last count posted
    std::chrono::steady_clock::time_point countSent_{};

    // Shared, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wakeWorker_;
    std::function<void()> wake_;
    StopSignal stop_;
    bool closing_ = false, countingAllowed_ = false, wakePending_ = false;
    std::uint64_t epoch_ = 0, jobs_ = 0;
    std::optional<Open> open_;
    std::optional<Sort> sort_;
    std::deque<Read> reads_;
    std::deque<Search> searches_;
    std::optional<std::chrono::steady_clock::time_point> restAt_;
    Job running_ = Job::None;
    Read runningRead_{};
    std::uint64_t runningSearch_ = 0;
    bool gridCounted_ = true;
    Activity activity_;
    std::vector<Event> events_;

    std::string kind_;
    std::vector<std::string> names_;
    std::thread thread_;
};

}  // namespace trovix
