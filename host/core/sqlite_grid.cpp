// The tables and views of an SQLite file as grids, read a block at a time
// on a connection that can only read.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "host/core/grid_internal.h"
#include "host/core/grid_sort.h"
#include "host/core/sqlite_db.h"
#include "host/core/text.h"

namespace trovix::detail {

namespace {

// Opens an SQLite file, lists its tables and views, and turns the one asked for into a grid of
// text cells. sqliteDocument sets up one Connection, which the document and its grids share, and
// with it one time limit and one last error. A grid loads its columns and a row count, then
// answers rows() by one of three routes: a list of sorted rowids, a walk on from a known rowid, or
// an offset where no rowid can be used. A count that starts as an estimate is settled by repeated
// countMore calls, while rows can already be read.
constexpr const char* kOpenOp = "Cannot open table";
constexpr const char* kReadOp = "Cannot read table";

// Gives one cell as text. NULL becomes an empty string, and a blob is shown by its size alone, so
// 2048 bytes read "(2048 bytes)" and the content is not copied.
std::string columnText(sqlite3_stmt* s, int column) {
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_BLOB:
            return "(" + std::to_string(sqlite3_column_bytes(s, column)) + " bytes)";
        default: {
            // The text is fetched before its length: sqlite3_column_text may convert the value,
            // and sqlite3_column_bytes then counts the converted UTF-8 bytes. The explicit length
            // also keeps text with a zero byte inside whole. SQLite gives a null pointer when it
            // runs out of memory, which shows as an empty cell.
            const auto* text = sqlite3_column_text(s, column);
            return text ? std::string(reinterpret_cast<const char*>(text),
                                      static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                        : std::string();
        }
    }
}

// The key the view's order compares, as one SQL value whose SQLite order
// is the view's: NULL for an empty value, a number, or the collation's key
// as a blob (after numbers, compared by bytes).
void sortKeyFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto* text = sqlite3_value_text(argv[0]);
    const SortKey key =
        sortKeyOf(text ? std::string_view(reinterpret_cast<const char*>(text),
                                          static_cast<std::size_t>(sqlite3_value_bytes(argv[0])))
                       : std::string_view());
    // The three ranks rest on how SQLite orders types: NULL before numbers, numbers before blobs,
    // and blobs byte by byte. SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, as
    // `key` is gone when this function returns.
    if (key.rank == 0)
        sqlite3_result_null(context);
    else if (key.rank == 1)
        sqlite3_result_double(context, key.number);
    else
        sqlite3_result_blob(context, key.text.data(), static_cast<int>(key.text.size()),
                            SQLITE_TRANSIENT);
}

// Builds the URI that carries the open mode. Bytes outside the plain set are percent-encoded,
// since a '?', '#' or '%' in a file name would otherwise be read as URI syntax: "/data/a b#1.db"
// becomes "file:/data/a%20b%231.db?mode=ro".
std::string uriOf(const std::string& path, bool immutable) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Unsigned, so that bytes above 127 index `hex` with 0 to 15 and not with a negative number:
    // 0xC3 gives "%C3".
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

// Judges a column by words found anywhere in its declared type, and the first match wins, so the
// number words go before DATE and BLOB. "DATETIME" gives Date, "DECIMAL(8,2)" Number, and
// "VARCHAR(20)" or an empty declaration Text.
CellKind kindOfDeclared(const std::string& declared) {
    const std::string t = toUpperAscii(declared);
    for (const char* word : {"INT", "REAL", "FLOA", "DOUB", "NUM", "DEC"})
        if (t.find(word) != std::string::npos)
            return CellKind::Number;
    if (t.find("DATE") != std::string::npos)
        return CellKind::Date;
    if (t.find("BLOB") != std::string::npos)
        return CellKind::Binary;
    return CellKind::Text;
}

// A statement that runs longer than this is stopped: a view can be made to
// compute without end.
constexpr auto kStatementTime = std::chrono::seconds(20);

// The database handle with what its users share: the name used in errors and the time by which the
// running statement must be done. The progress handler holds a plain pointer to this object, so it
// has to stay at one address for as long as the handle is open.
struct Connection {
    Db db;
    std::string subject;
    mutable std::chrono::steady_clock::time_point deadline;
    // SQLite calls this from within a running statement; a result other than 0 interrupts it, and
    // the step then fails with an error instead of SQLITE_ROW or SQLITE_DONE.
    static int overdue(void* c) {
        return std::chrono::steady_clock::now() > static_cast<Connection*>(c)->deadline;
    }
    // Compiles one statement and starts the clock. The limit covers the time from here through all
    // of the statement's steps, not each step by itself, and preparing another statement on the
    // connection moves it for both. On failure the result is null and error() can tell why.
    Stmt prepare(const std::string& sql) const {
        deadline = std::chrono::steady_clock::now() + kStatementTime;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &s, nullptr);
        return Stmt(s);
    }
    // Takes SQLite's message for the latest failed call, so it has to be asked before anything
    // else is done on the connection.
    Error error(const std::string& table) const {
        return Error{kReadOp, subject + " (" + table + ")", sqlite3_errmsg(db.get())};
    }
};

// One table or view as a grid, in one of three states. With order_ filled, rows come from that
// list of rowids; with sortColumn_ set, SQLite sorts for each block; with neither, rows come in
// natural order. sortBy is what changes the state, and it clears the old one first.
class SqliteGrid : public Grid {
public:
    // Loading can fail and a constructor cannot return an Error, so the grid is built first and
    // handed out once load has succeeded.
    static Result<std::unique_ptr<Grid>> make(std::shared_ptr<Connection> c, std::string name,
                                              bool view) {
        std::unique_ptr<SqliteGrid> g(new SqliteGrid(std::move(c), std::move(name)));
        if (Status s = g->load(view); !s)
            return s.error();
        return std::unique_ptr<Grid>(std::move(g));
    }

    const std::vector<GridColumn>& columns() const override { return columns_; }
    std::size_t rowCount() const override { return count_; }
    bool counted() const override { return !counting_; }

    // One range of rowids counted; the rowids not there come off the count.
    void countMore() override {
        if (!counting_)
            return;
        // Both ends belong to the range, hence the minus 1: from rowid 1 it reaches 131072, and
        // the next range starts at 131073.
        const std::int64_t to = std::min(maxRowid_, countFrom_ + (kCountSpan - 1));
        Stmt s = c_->prepare("SELECT count(*) FROM " + quoteId(name_) +
                             " WHERE rowid >= ? AND rowid <= ?");
        if (!s) {
            counting_ = false;
            return;
        }
        sqlite3_bind_int64(s.get(), 1, countFrom_);
        sqlite3_bind_int64(s.get(), 2, to);
        if (sqlite3_step(s.get()) != SQLITE_ROW) {
            // Locked past the busy wait: the count stays an upper bound
            // rather than the window waiting again at every pass.
            counting_ = false;
            return;
        }
        const auto present = static_cast<std::size_t>(sqlite3_column_int64(s.get(), 0));
        const auto span = static_cast<std::size_t>(to - countFrom_ + 1);
        // Takes off the rowids missing from this range: with 131000 rows present in a span of
        // 131072, the count drops by 72. Both min calls keep the unsigned subtractions from
        // wrapping below zero.
        count_ -= std::min(count_, span - std::min(span, present));
        if (to >= maxRowid_)
            counting_ = false;
        else
            countFrom_ = to + 1;
    }

    // Gives the rows from position `first`, cut to what the count allows. A start at or past the
    // end gives an empty list, not an error. While the count is still an upper bound, fewer rows
    // than asked for may come back.
    Result<std::vector<GridRow>> rows(std::size_t first, std::size_t count) override {
        std::vector<GridRow> out;
        if (first >= count_)
            return out;
        count = std::min(count, count_ - first);
        // The sorted list is asked first, because it exists just for tables with rowids and the
        // next test would not tell it from natural order.
        if (!order_.empty())
            return byRowid(first, count);
        if (!hasRowid_ || sortColumn_ >= 0)
            return byOffset(first, count);
        return inRowidOrder(first, count);
    }

    Status sortBy(int column, bool descending) override {
        // Cleared before anything can fail, so a sort that breaks off leaves the grid in natural
        // order rather than half sorted.
        order_.clear();
        sortColumn_ = -1;
        rowidAt_.clear();
        // A column out of range, such as -1, asks for the default order: that of the `seq` column
        // where the table has one, else natural order.
        if (column < 0 || static_cast<std::size_t>(column) >= columns_.size())
            column = seqColumn_;
        if (column < 0)
            return {};
        if (!hasRowid_) {  // no key to hold an order by: SQLite sorts each block
            sortColumn_ = column;
            descending_ = descending;
            return {};
        }
        Stmt s = c_->prepare("SELECT rowid, " +
                             quoteId(columns_[static_cast<std::size_t>(column)].name) + " FROM " +
                             quoteId(name_) + " ORDER BY rowid");
        if (!s)
            return c_->error(name_);
        // keys and rowids grow together, so an index into one fits the other. Rowids 4, 8, 9 with
        // the values c, a, b sort to the indices 1, 2, 0, and order_ becomes 8, 9, 4. The keys are
        // made from the cell text, so blobs are sorted by their "(n bytes)" text.
        SortKeys keys;
        std::vector<std::int64_t> rowids;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            rowids.push_back(sqlite3_column_int64(s.get(), 0));
            keys.add(columnText(s.get(), 1));
        }
        // Anything but SQLITE_DONE means the read broke off, perhaps at the time limit; a partial
        // order would hide rows, so none is kept.
        if (rc != SQLITE_DONE)
            return c_->error(name_);
        const auto order = keys.order(descending);
        order_.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order_[i] = rowids[order[i]];
        // Every row was just read, so this number replaces the estimate and no counting is left to
        // do.
        count_ = order_.size();
        counting_ = false;
        return {};
    }

private:
    SqliteGrid(std::shared_ptr<Connection> c, std::string name)
        : c_(std::move(c)), name_(std::move(name)) {}

    // Fills the columns, then the count, then the default order. The order matters: sortBy at the
    // end needs columns_, hasRowid_ and seqColumn_ in place.
    Status load(bool view) {
        Stmt info = c_->prepare("PRAGMA table_info(" + quoteId(name_) + ")");
        if (!info)
            return c_->error(name_);
        int seq = -1;
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            GridColumn column;
            column.name = columnText(info.get(), 1);
            const std::string declared = columnText(info.get(), 2);
            column.type = declared.empty() ? "no declared type" : declared;
            column.kind = kindOfDeclared(declared);
            // Field 5 of table_info is the column's place in the primary key, 0 when it is not
            // part of it. An INTEGER column that is the whole key is the rowid itself, so natural
            // order already follows it and reading the table to sort it would gain nothing.
            const bool rowidAlias =
                sqlite3_column_int(info.get(), 5) == 1 && equalsIgnoringCase(declared, "INTEGER");
            if (equalsIgnoringCase(column.name, "seq") && !rowidAlias)
                seq = static_cast<int>(columns_.size());
            columns_.push_back(std::move(column));
        }
        if (columns_.empty())
            return Error{kOpenOp, c_->subject + " (" + name_ + ")", "it has no columns"};
        // Compiling is the test, and no row is read: on a table made WITHOUT ROWID the name does
        // not resolve and prepare gives null. Views are taken as having no rowid.
        hasRowid_ =
            !view && c_->prepare("SELECT rowid FROM " + quoteId(name_) + " LIMIT 0") != nullptr;
        // Counting reads every page of a table. Rowids from min to max are
        // a bound found at once: the count starts there and settles a range
        // at a time, where rowids are dense (the rule) already right.
        bool countNow = true;
        if (hasRowid_) {
            // Each in a query of its own: together they would read the table.
            const std::string from = " FROM " + quoteId(name_) + ")";
            Stmt bounds =
                c_->prepare("SELECT (SELECT min(rowid)" + from + ", (SELECT max(rowid)" + from);
            if (!bounds || sqlite3_step(bounds.get()) != SQLITE_ROW)
                return c_->error(name_);
            minRowid_ = sqlite3_column_int64(bounds.get(), 0);
            maxRowid_ = sqlite3_column_int64(bounds.get(), 1);
            // Worked out in double because rowids may lie anywhere in 64 bits, where the integer
            // difference could overflow. The integer subtraction below runs only once the span is
            // known to be small.
            const double span = static_cast<double>(maxRowid_) - static_cast<double>(minRowid_) + 1;
            // min() of an empty table is NULL, which sqlite3_column_int64 reads as 0; without this
            // test the table would seem to hold one row, with rowid 0.
            if (sqlite3_column_type(bounds.get(), 0) == SQLITE_NULL) {
                count_ = 0;
                countNow = false;
            } else if (span <= kMaxEstimate) {
                // Rowids 1 to 300000 start the count at 300000 and take three countMore calls, up
                // to 131072, 262144 and 300000. Two rows with the rowids 1 and 1000000000 exceed
                // kMaxEstimate and go to the full count below.
                count_ = static_cast<std::size_t>(maxRowid_ - minRowid_ + 1);
                countFrom_ = minRowid_;
                counting_ = true;
                countNow = false;
                if (span <= static_cast<double>(kCountSpan))
                    countMore();  // a small table is counted at once
            }
        }
        if (countNow) {
            Stmt n = c_->prepare("SELECT count(*) FROM " + quoteId(name_));
            if (!n || sqlite3_step(n.get()) != SQLITE_ROW)
                return c_->error(name_);
            count_ = static_cast<std::size_t>(
                std::max<sqlite3_int64>(0, sqlite3_column_int64(n.get(), 0)));
        }
        // A table with its own order column that is not its key keeps the
        // order of that column.
        seqColumn_ = seq;
        return seq >= 0 ? sortBy(seq, false) : Status{};
    }

    // Rows of one statement, the first `skip` columns left out.
    Result<std::vector<GridRow>> collect(sqlite3_stmt* s, int skip,
                                         std::vector<std::int64_t>* ids) {
        // Reads the statement to its end. A failure on the way gives an error and drops the rows
        // read so far, so a caller does not take a short block for a complete one.
        std::vector<GridRow> out;
        const int width = sqlite3_column_count(s);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            GridRow& row = out.emplace_back();
            for (int i = skip; i < width; ++i)
                row.push_back(columnText(s, i));
            // Column 0 is the rowid only if the query selects it first; a caller that passes `ids`
            // therefore also passes a skip of 1.
            if (ids)
                ids->push_back(sqlite3_column_int64(s, 0));
        }
        if (rc != SQLITE_DONE)
            return c_->error(name_);
        return out;
    }

    // Natural order: each block goes on from a neighbour's rowid where one
    // was read, so that scrolling never counts rows from the start again.
    Result<std::vector<GridRow>> inRowidOrder(std::size_t first, std::size_t count) {
        const std::string from = "SELECT rowid, * FROM " + quoteId(name_);
        Stmt s;
        bool reversed = false;
        // With rowid 120 known at position 99, a block from 100 asks for rowids above 120. For
        // `first` 0 the subtraction wraps to the largest size_t, and the test of `first` turns
        // such a match down.
        if (auto before = rowidAt_.find(first - 1); first > 0 && before != rowidAt_.end()) {
            s = c_->prepare(from + " WHERE rowid > ? ORDER BY rowid LIMIT ?");
            if (s)
                sqlite3_bind_int64(s.get(), 1, before->second);
        } else if (auto after = rowidAt_.find(first + count); after != rowidAt_.end()) {
            // Scrolling up: with rowid 121 known at position 100, the block 50 to 99 reads
            // downwards from 121. Ascending order would make LIMIT pick the table's first rows
            // instead of the nearest ones; the block is turned round afterwards.
            s = c_->prepare(from + " WHERE rowid < ? ORDER BY rowid DESC LIMIT ?");
            if (s)
                sqlite3_bind_int64(s.get(), 1, after->second);
            reversed = true;
        } else if (!counting_ && first + count >= count_) {
            // The last rows, as a view shows them after a jump to the end.
            s = c_->prepare(from + " ORDER BY rowid DESC LIMIT ?2");
            // Reading from the end fits the positions only when the count is settled, hence the
            // test of counting_. With 1000 rows, a block of 40 from 960 takes the last 40 rowids
            // without stepping over the 960 before them.
            reversed = true;
        } else {
            // The costly way, for a jump into the middle: SQLite steps over `first` rows to get
            // there. Blocks next to this one can then go on from its ends.
            s = c_->prepare(from + " ORDER BY rowid LIMIT ?2 OFFSET ?1");
            if (s)
                sqlite3_bind_int64(s.get(), 1, static_cast<sqlite3_int64>(first));
        }
        if (!s)
            return c_->error(name_);
        // Parameter 2 is the limit in all four queries, which is why two of them number their
        // parameters; the query for the last rows has no use for parameter 1.
        sqlite3_bind_int64(s.get(), 2, static_cast<sqlite3_int64>(count));
        std::vector<std::int64_t> ids;
        auto rows = collect(s.get(), 1, &ids);
        if (!rows)
            return rows;
        if (reversed) {
            std::reverse(rows.value().begin(), rows.value().end());
            std::reverse(ids.begin(), ids.end());
        }
        if (!ids.empty()) {
            // The two ends are enough, as a neighbouring block looks up just the position before
            // its first row or after its last.
            rowidAt_[first] = ids.front();
            rowidAt_[first + ids.size() - 1] = ids.back();
        }
        return rows;
    }

    // Serves views and tables without a rowid. Any sort is done anew for each block, with
    // trovix_sort_key worked out for the rows, so a block costs about as much as reading the whole
    // table.
    Result<std::vector<GridRow>> byOffset(std::size_t first, std::size_t count) {
        std::string sql = "SELECT * FROM " + quoteId(name_);
        if (sortColumn_ >= 0)
            sql += " ORDER BY trovix_sort_key(" +
                   quoteId(columns_[static_cast<std::size_t>(sortColumn_)].name) + ")" +
                   (descending_ ? " DESC" : "");
        Stmt s = c_->prepare(sql + " LIMIT ? OFFSET ?");
        if (!s)
            return c_->error(name_);
        sqlite3_bind_int64(s.get(), 1, static_cast<sqlite3_int64>(count));
        sqlite3_bind_int64(s.get(), 2, static_cast<sqlite3_int64>(first));
        return collect(s.get(), 0, nullptr);
    }

    Result<std::vector<GridRow>> byRowid(std::size_t first, std::size_t count) {
        Stmt s = c_->prepare("SELECT * FROM " + quoteId(name_) + " WHERE rowid = ?");
        if (!s)
            return c_->error(name_);
        std::vector<GridRow> out;
        for (std::size_t i = first; i < first + count && i < order_.size(); ++i) {
            // A statement that has been stepped must be reset before it takes a new value. With
            // order_ 8, 9, 4, the block from 1 of length 2 looks up rowids 9 and 4 in turn.
            sqlite3_reset(s.get());
            sqlite3_bind_int64(s.get(), 1, order_[i]);
            auto one = collect(s.get(), 0, nullptr);
            if (!one)
                return one;
            // A row deleted since the sort shows empty.
            out.push_back(one->empty() ? GridRow(columns_.size()) : one->front());
        }
        return out;
    }

    std::shared_ptr<Connection> c_;
    std::string name_;
    std::vector<GridColumn> columns_;
    bool hasRowid_ = false;
    // An upper bound while counting_ is true; countMore can lower it but does not raise it.
    std::size_t count_ = 0;
    // seqColumn_ is the default order, found by load, and sortColumn_ the order SQLite applies for
    // each block where there is no rowid; -1 means none.
    int seqColumn_ = -1, sortColumn_ = -1;
    bool descending_ = false;
    // Rowids spread wider than this are counted at once instead.
    static constexpr double kMaxEstimate = 64.0 * 1024 * 1024;
    // Rowids looked at in one countMore call, which bounds the work of one pass; a table whose
    // rowids span no more than this is counted during load.
    static constexpr std::int64_t kCountSpan = 128 * 1024;
    bool counting_ = false;
    // countFrom_ is the first rowid not yet counted; the rowids below it have been settled in
    // count_.
    std::int64_t minRowid_ = 0, maxRowid_ = 0, countFrom_ = 0;
    std::map<std::size_t, std::int64_t> rowidAt_;  // rowids at positions read, natural order
    std::vector<std::int64_t> order_;              // rowids in sorted order
};

// The list of what can be opened. tables_, views_ and names_ run in step, so the index of a name
// shown is the index open takes; names_ carries the " (view)" mark and is not fit for use in SQL.
class SqliteDocument : public TableDocument {
public:
    explicit SqliteDocument(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

    Status load() {
        // The escape makes the underscore a plain character, so just names that begin with
        // "sqlite_", SQLite's own, are left out. type = 'view' is 0 for tables and 1 for views,
        // which puts the tables first.
        Stmt s = c_->prepare(
            "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT "
            "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type = 'view', rowid");
        if (!s)
            return unreadable();
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            tables_.push_back(columnText(s.get(), 0));
            views_.push_back(columnText(s.get(), 1) == "view");
            names_.push_back(tables_.back() + (views_.back() ? " (view)" : ""));
        }
        if (rc != SQLITE_DONE)
            return unreadable();
        if (tables_.empty())
            return Error{kOpenOp, c_->subject, "an SQLite file that holds no table"};
        return {};
    }

    std::string kind() const override { return "SQLite"; }
    const std::vector<std::string>& tableNames() const override { return names_; }
    Result<std::unique_ptr<Grid>> open(std::size_t table) override {
        if (table >= tables_.size())
            return Error{kOpenOp, c_->subject, "no such table"};
        // The grid gets its own share of the connection, so it goes on working after the document
        // is gone.
        return SqliteGrid::make(c_, tables_[table], views_[table]);
    }

private:
    // A file another program keeps locked is sound, only busy.
    Error unreadable() const {
        // The low byte is the primary code, so finer variants match as well: SQLITE_BUSY_RECOVERY,
        // 261, gives 5, which is SQLITE_BUSY. The rollback case below is itself such a variant and
        // needs the extended code.
        const int code = sqlite3_errcode(c_->db.get()) & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return Error{kOpenOp, c_->subject, "another program keeps it locked; try again"};
        // Rolling the journal back would write the file.
        if (sqlite3_extended_errcode(c_->db.get()) == SQLITE_READONLY_ROLLBACK)
            return Error{kOpenOp, c_->subject,
                         "a change to it was cut short and its journal is still beside it; it "
                         "opens once the program that writes it has opened it again"};
        return Error{kOpenOp, c_->subject,
                     std::string("not a readable SQLite file: ") + sqlite3_errmsg(c_->db.get())};
    }

    std::shared_ptr<Connection> c_;
    std::vector<std::string> tables_, names_;
    std::vector<bool> views_;
};

}  // namespace

Result<std::unique_ptr<TableDocument>> sqliteDocument(const std::string& hostPath,
                                                      const std::string& subject, bool walMode) {
    // A read-only connection to a WAL file makes the -wal and -shm files and
    // cannot remove them; with no writer at work (no -wal file) the file is
    // read as unchanging instead, which makes none.
    const bool immutable = walMode && ::access((hostPath + "-wal").c_str(), F_OK) != 0;
    auto c = std::make_shared<Connection>();
    c->subject = subject;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uriOf(hostPath, immutable).c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // Handed over before the result is looked at: a failed open usually still gives a handle,
    // which must be closed and holds the message. Without a handle, the text comes from the code
    // alone.
    c->db.reset(raw);
    if (rc != SQLITE_OK)
        return Error{kOpenOp, subject, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
    // A lock held by another program is waited for up to 2000 ms before a call gives SQLITE_BUSY.
    sqlite3_busy_timeout(raw, 2000);
    // Has overdue asked about every 100000 steps of SQLite's virtual machine: often enough to stop
    // an endless view, seldom enough to cost little.
    sqlite3_progress_handler(raw, 100000, &Connection::overdue, c.get());
    // query_only refuses statements that change the database. With trusted_schema off, SQL stored
    // in the file, such as a view's, can call an application's function only if it is marked
    // innocuous.
    sqlite3_exec(raw, "PRAGMA query_only = 1; PRAGMA trusted_schema = 0", nullptr, nullptr,
                 nullptr);
    // Has to be registered on this connection before a grid sorts without rowids, or byOffset's
    // statement would not compile. Deterministic holds because the key depends on the argument
    // alone.
    sqlite3_create_function(raw, "trovix_sort_key", 1,
                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            sortKeyFunction, nullptr, nullptr);
    auto doc = std::make_unique<SqliteDocument>(c);
    if (Status s = doc->load(); !s)
        return s.error();
    return std::unique_ptr<TableDocument>(std::move(doc));
}

}  // namespace trovix::detail
