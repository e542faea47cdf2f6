// The jobs of the table view's reading thread, each run with the lock let
// go: opening a table, a sort, a block of rows, a slice of counting, a step
// of a search or a copy. What they find they post as events.
#include <algorithm>

#include "host/core/grid/worker.h"

#include "host/core/base/translate.h"

namespace trovix {

namespace {

using Clock = std::chrono::steady_clock;

// Half a second after the last block read, what reading keeps open is let
// go, so that a program writing the file is never kept waiting by it.
constexpr auto kRestAfter = std::chrono::milliseconds(500);
// Counting runs this long between looks at the requests.
constexpr auto kCountRun = std::chrono::milliseconds(20);
// A count that grows is posted this often, at most.
constexpr auto kCountEvery = std::chrono::milliseconds(100);
// A search looks at this many rows a step, for this long in all.
constexpr std::size_t kSearchRows = 256;
constexpr auto kSearchTime = std::chrono::seconds(20);

}  // namespace

void GridWorker::runOpen(const Open& open) {
    std::unique_ptr<TableDocument> fresh;
    if (open.again) {
        auto document = document_->openAgain();
        if (!document) {
            if (!stop_.raised()) {
                Event failed;
                failed.kind = Event::Kind::OpenFailed;
                failed.table = open.table;
                failed.error = document.error();
                post(std::move(failed));
            }
            return;
        }
        fresh = std::move(document).value();
        fresh->watch(&stop_);
    }
    TableDocument& document = fresh ? *fresh : *document_;
    const std::size_t tables = document.tableNames().size();
    const std::size_t last = open.firstThatOpens ? tables : std::min(tables, open.table + 1);
    std::optional<Error> firstError;
    for (std::size_t table = open.table; table < last; ++table) {
        auto grid = document.open(table);
        if (stop_.raised())
            return;
        if (!grid) {
            if (!firstError)
                firstError = grid.error();
            continue;
        }
        if (fresh) {
            grid_.reset();
            document_ = std::move(fresh);
        }
        grid_ = std::move(grid).value();
        std::uint64_t epoch = 0;
        {
            std::lock_guard lock(mutex_);
            epoch = ++epoch_;
            gridCounted_ = grid_->counted();
            restAt_.reset();
        }
        Event opened;
        opened.kind = Event::Kind::Opened;
        opened.epoch = epoch;
        opened.table = table;
        opened.columns = grid_->columns();
        opened.count =
            sent_ = {grid_->rowCount(), grid_->counted(), grid_->hiddenCount(), grid_->notes()};
        post(std::move(opened));
        return;
    }
    Event failed;
    failed.kind = Event::Kind::OpenFailed;
    failed.table = open.table;
    failed.error =
        firstError ? *firstError : Error{N_("Cannot open table"), kind_, _("it holds no table")};
    post(std::move(failed));
}

void GridWorker::runSort(const Sort& sort) {
    Status sorted = grid_->sortBy(sort.column, sort.descending);
    if (!sorted) {
        if (!stop_.raised()) {
            Event failed;
            failed.kind = Event::Kind::SortFailed;
            failed.error = sorted.error();
            post(std::move(failed));
        }
        postCount();
        return;
    }
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(mutex_);
        epoch = ++epoch_;
    }
    Event done;
    done.kind = Event::Kind::Sorted;
    done.epoch = epoch;
    done.count =
        sent_ = {grid_->rowCount(), grid_->counted(), grid_->hiddenCount(), grid_->notes()};
    {
        std::lock_guard lock(mutex_);
        gridCounted_ = done.count.counted;
    }
    post(std::move(done));
}

void GridWorker::runRead(const Read& read) {
    const int sortedBy = grid_->sortColumn();
    auto block = grid_->read(read.first, read.rows, kBlockBytes);
    if (grid_->sortColumn() != sortedBy) {
        // The sort SQLite was to make as it read failed: the table's own
        // order again, in an epoch of its own.
        Event unsorted;
        unsorted.kind = Event::Kind::SortFailed;
        unsorted.error = block ? Error{N_("Cannot sort table"), "", _("stopped")} : block.error();
        {
            std::lock_guard lock(mutex_);
            unsorted.epoch = ++epoch_;
        }
        unsorted.count =
            sent_ = {grid_->rowCount(), grid_->counted(), grid_->hiddenCount(), grid_->notes()};
        unsorted.unsorted = true;
        post(std::move(unsorted));
        return;
    }
    Event e;
    e.epoch = read.epoch;
    e.first = read.first;
    e.rows = read.rows;
    if (block) {
        e.kind = Event::Kind::Rows;
        e.block = std::move(block).value();
    } else if (stop_.raised()) {
        e.kind = Event::Kind::Dropped;
    } else {
        e.kind = Event::Kind::ReadFailed;
        e.error = block.error();
    }
    post(std::move(e));
    postCount();
    std::lock_guard lock(mutex_);
    restAt_ = Clock::now() + kRestAfter;
}

void GridWorker::runCount() {
    const auto start = Clock::now();
    do
        grid_->countMore();
    while (!grid_->counted() && !stop_.raised() && Clock::now() - start < kCountRun);
    if (grid_->counted() || Clock::now() - countSent_ >= kCountEvery)
        postCount();
    std::lock_guard lock(mutex_);
    gridCounted_ = grid_->counted();
}

void GridWorker::runSearch(Search& search) {
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(mutex_);
        epoch = epoch_;
    }
    bool done = true;
    if (search.epoch != epoch) {
        Event gone;
        gone.kind = search.copy ? Event::Kind::Collected : Event::Kind::NotFound;
        gone.job = search.id;
        gone.error = Error{N_("Cannot find"), "", _("the rows changed their order")};
        post(std::move(gone));
    } else {
        done = search.copy ? collectStep(search) : findStep(search);
    }
    std::lock_guard lock(mutex_);
    if (!done && runningSearch_ == search.id)
        searches_.push_front(std::move(search));
    runningSearch_ = 0;
}

// One block of a search. The first read of a search asks for its one row:
// a read that goes on from the block before it reads forwards, whatever
// lies beyond.
bool GridWorker::findStep(Search& search) {
    auto notFound = [&](std::optional<Error> why) {
        Event e;
        e.kind = Event::Kind::NotFound;
        e.job = search.id;
        e.error = std::move(why);
        post(std::move(e));
        return true;
    };
    if (Clock::now() - search.started > kSearchTime)
        return notFound(
            Error{N_("Cannot find"), "",
                  fill(_("stopped after 20 s, at row {1}"), {std::to_string(search.at + 1)})});
    auto block = grid_->read(search.at, search.anchored ? kSearchRows : 1, kBlockBytes);
    if (!block)
        return stop_.raised() ? false : notFound(block.error());
    const GridBlock& b = block.value();
    if (b.rows.empty()) {  // the end: from the top again, up to where it began
        if (search.wrapped || search.fromRow == 0)
            return notFound({});
        search.wrapped = true;
        search.at = 0;
        search.anchored = false;
        return false;
    }
    if (b.first > search.at) {
        search.anchored = false;  // read from the end: anchored again by one row
        return false;
    }
    search.anchored = true;
    for (std::size_t i = 0; i < b.rows.size(); ++i) {
        const std::size_t row = b.first + i;
        if (search.wrapped && row > search.fromRow)
            return notFound({});
        const GridRow& cells = b.rows[i];
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const bool before =
                row < search.fromRow || (row == search.fromRow && column < search.fromColumn);
            if (before != search.wrapped)
                continue;
            if (search.match(column, cells[column])) {
                Event e;
                e.kind = Event::Kind::Found;
                e.job = search.id;
                e.row = row;
                e.column = column;
                post(std::move(e));
                return true;
            }
        }
    }
    search.at = b.first + b.rows.size();
    {
        std::lock_guard lock(mutex_);
        activity_.first = search.at;
    }
    return false;
}

bool GridWorker::collectStep(Search& search) {
    auto finish = [&](bool more) {
        Event e;
        e.kind = Event::Kind::Collected;
        e.job = search.id;
        e.block = std::move(search.copied);
        e.more = more;
        post(std::move(e));
        return true;
    };
    while (!search.ranges.empty() && search.at > search.ranges.front().second) {
        search.ranges.erase(search.ranges.begin());
        search.anchored = false;
        if (!search.ranges.empty())
            search.at = search.ranges.front().first;
    }
    if (search.ranges.empty())
        return finish(false);
    const std::size_t left = search.ranges.front().second - search.at + 1;
    auto block =
        grid_->read(search.at, search.anchored ? std::min(left, kSearchRows) : 1, kBlockBytes);
    if (!block) {
        if (stop_.raised())
            return false;
        Event e;
        e.kind = Event::Kind::Collected;
        e.job = search.id;
        e.error = block.error();
        post(std::move(e));
        return true;
    }
    GridBlock& b = block.value();
    if (b.rows.empty())
        return finish(false);  // the table ends before the range
    if (b.first > search.at) {
        search.anchored = false;  // read from the end: anchored again by one row
        return false;
    }
    search.anchored = true;
    for (std::size_t i = 0; i < b.rows.size(); ++i) {
        std::size_t bytes = 0;
        for (const std::string& cell : b.rows[i])
            bytes += cell.size();
        if (search.copied.bytes + bytes > kCopyBytes)
            return finish(true);
        const auto at = static_cast<std::uint32_t>(search.copied.rows.size());
        for (const CutCell& cut : b.cuts)
            if (cut.row == i)
                search.copied.cuts.push_back({at, cut.column, cut.bytes});
        search.copied.rows.push_back(std::move(b.rows[i]));
        search.copied.bytes += bytes;
    }
    search.at = b.first + b.rows.size();
    return false;
}

}  // namespace trovix
