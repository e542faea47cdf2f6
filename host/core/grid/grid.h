// Read-only tables for the host's table view: an SQLite file's tables and
// views, or a dBASE file, read a block of rows at a time, every read
// bounded in its bytes and its time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/base/result.h"

namespace trovix {

// How a column's values compare and show: numbers as numbers, dates
// (given as YYYY-MM-DD) as dates in the user's locale.
enum class CellKind { Text, Number, Date, Logical, Memo, Binary };

struct GridColumn {
    std::string name;
    std::string type;  // for people: "C(20) character", "INTEGER"
    CellKind kind = CellKind::Text;
};

using GridRow = std::vector<std::string>;  // UTF-8, one text per column

// What one table file may take of the process that reads it. A table file
// is input from anywhere: a view can compute cells of any size, never
// yield a row or never end.
struct ReadLimits {
    using Clock = std::chrono::steady_clock;
    // A cell's text is read up to this many bytes; its whole length is kept.
    std::size_t cellBytes = 64 * 1024;
    // An SQLite statement running longer is stopped.
    std::chrono::milliseconds statementTime{20000};
    // Counting stops this long after it began, the rows found by then kept.
    std::chrono::milliseconds countTime{20000};
    // The most a sort may hold of its own (keys and the order); a larger
    // one is left to SQLite where it can, else refused.
    std::size_t sortBytes = 96u << 20;
    // SQLite's own memory in a process that is a table view alone (pages,
    // values a view computes, its sorter, which spills to temporary files
    // beyond it); see limitSqliteMemory().
    std::int64_t sqliteHeap = 96ll << 20;
    // The clock of both times; a test may stand in its own.
    std::function<Clock::time_point()> clock;

    Clock::time_point now() const { return clock ? clock() : Clock::now(); }
};

// A cell cut at ReadLimits::cellBytes: where it stands in its block and its
// whole length in bytes (0 when not known: a memo with no length of its
// own, cut before its end mark).
struct CutCell {
    std::uint32_t row = 0, column = 0;
    std::uint64_t bytes = 0;
};

// Consecutive rows of a grid from `first` on, with the cells that were cut.
struct GridBlock {
    std::size_t first = 0;
    std::vector<GridRow> rows;
    std::vector<CutCell> cuts;
    std::size_t bytes = 0;  // the text the rows hold
};

// Raised from another thread to make the call at work on a grid give up
// soon; the call then fails and leaves the grid as it was before it.
class StopSignal {
public:
    void raise() { raised_.store(true, std::memory_order_relaxed); }
    void clear() { raised_.store(false, std::memory_order_relaxed); }
    bool raised() const { return raised_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> raised_{false};
};

// One table. Rows count from 0 in the current order. Only what is asked
// for is read; a table whose count is not yet final (`counted()` false)
// settles it a slice at a time in `countMore()`. Meanwhile its count is
// either a bound that can only shrink, never below a row already handed
// out, or the rows found so far, which can only grow.
class Grid {
public:
    virtual ~Grid() = default;
    virtual const std::vector<GridColumn>& columns() const = 0;
    virtual std::size_t rowCount() const = 0;
    virtual bool counted() const { return true; }
    virtual void countMore() {}
    // Rows of [first, first + count) clipped to the table, as many as fit
    // in `bytes` of text (one at least): the block begins at `first`, or,
    // where the grid reads from the end, ends at first + count.
    virtual Result<GridBlock> read(std::size_t first, std::size_t count, std::size_t bytes) = 0;
    // Every row of [first, first + count) clipped to the table.
    Result<std::vector<GridRow>> rows(std::size_t first, std::size_t count);
    // Orders the rows by one column (numbers as numbers, dates as dates,
    // empty values first), stable; column -1 is the table's own order. A
    // sort that fails leaves the order as it was.
    virtual Status sortBy(int column, bool descending) = 0;
    // The column the rows are sorted by at the user's asking, -1 for the
    // table's own order. A sort that SQLite makes as the rows are read and
    // that fails there falls back to the table's own order.
    virtual int sortColumn() const { return -1; }
    // Lets go of what reading keeps open for the next block (a read lock
    // on the file); the next block costs more.
    virtual void rest() {}
    // Records the file holds but the table leaves out (deleted ones).
    virtual std::size_t hiddenCount() const { return 0; }
    // Remarks for the view's foot: "dBASE III, CP850".
    virtual std::vector<std::string> notes() const { return {}; }
};

// A table file: an SQLite file holds any number of tables and views, a
// dBASE file one table.
class TableDocument {
public:
    virtual ~TableDocument() = default;
    virtual std::string kind() const = 0;  // "SQLite", "dBASE III", "FoxPro"...
    virtual const std::vector<std::string>& tableNames() const = 0;
    virtual Result<std::unique_ptr<Grid>> open(std::size_t table) = 0;
    // The signal that the grids of this document heed from now on.
    virtual void watch(const StopSignal* stop) { (void)stop; }
    // The file opened afresh, as it is now.
    virtual Result<std::unique_ptr<TableDocument>> openAgain() const;
};

// Bounds SQLite's memory in this whole process to limits.sqliteHeap, for a
// process that is a table view alone: the navigator's own tables keep a
// large page cache while they are refilled, and are not bounded so.
void limitSqliteMemory(const ReadLimits& limits = {});

// A view's name as the table chooser lists it among the tables: "big (view)".
std::string viewName(const std::string& view);

// Opens `hostPath` only to read it, whatever its extension: an SQLite file
// or a dBASE file (its memo file and .CPG found beside it, ignoring case).
// Anything else, and a file whose header does not fit its size, is an Error
// naming `subject` that says what the file is not. Nothing is written,
// neither the file nor a journal, WAL index or other file beside it.
Result<std::unique_ptr<TableDocument>> openTableDocument(const std::string& hostPath,
                                                         const std::string& subject,
                                                         const ReadLimits& limits = {});

}  // namespace trovix
