// How the rows of an SQLite table are found again block by block: by its
// key from a neighbouring block's key (rowid tables, and tables without
// rowids whose key runs one way), by one statement stepped from block to
// block (views, and what SQLite sorts), or by a list of rowids (a rowid
// table sorted by us).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/documents/sqlite_cells.h"
#include "host/core/documents/sqlite_connection.h"

namespace trovix::detail {

// A table's key as SQL: rowid, or the columns of a primary key in the
// order, direction and collation of its b-tree.
struct TableKey {
    std::string table;                    // quoted
    std::vector<std::string> columns;     // quoted, or rowid
    std::vector<std::string> collations;  // " COLLATE x" of each, or none
    bool descending = false;

    // The key's columns as a list for SELECT.
    std::string list() const;
    // ORDER BY terms of the key, read forwards or back.
    std::string order(bool back) const;
    // SELECT `what` FROM the table [after the key bound to ?1..?n], in key
    // order forwards or back.
    std::string select(const std::string& what, bool after, bool back) const;
};

struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using Value = std::unique_ptr<sqlite3_value, ValueFree>;
using KeyValues = std::vector<Value>;  // one row's key, a value per key column

// The first `width` columns of the row `s` stands on, copied; empty when a
// value is too long to be worth keeping.
KeyValues keyOf(sqlite3_stmt* s, std::size_t width);
void bindKey(sqlite3_stmt* s, const KeyValues& key);

// The table's own order by its key: each block goes on from a neighbour's
// key where one was read, so that scrolling never counts rows from the
// start again; the last block of a counted table is read from the end.
class KeyPages {
public:
    KeyPages(const Connection& c, TableKey key, std::string cells)
        : c_(&c), key_(std::move(key)), cells_(std::move(cells)) {}
    Result<GridBlock> read(std::size_t first, std::size_t count, std::size_t bytes, bool atTheEnd);
    const TableKey& key() const { return key_; }

private:
    const Connection* c_;
    TableKey key_;
    std::string cells_;                       // the bounded cells as SQL
    std::map<std::size_t, KeyValues> keyAt_;  // keys at positions read
};

// One statement stepped block after block; a block before the one it
// stands at starts it again at an offset a little before the block, the
// rows on the way kept: scrolling up from a jump finds them there.
class Walk {
public:
    Walk(const Connection& c, std::string table, std::string cells)
        : c_(&c), table_(std::move(table)), cells_(std::move(cells)) {}
    // The ORDER BY of the rows from now on (none: the table's own order).
    void orderBy(std::string order);
    Result<GridBlock> read(std::size_t first, std::size_t count, std::size_t bytes);
    // The row the statement has stepped to; at the end, the count of rows.
    std::size_t position() const { return at_; }
    bool atEnd() const { return ended_; }
    void rest() { reader_.reset(); }

private:
    const Connection* c_;
    std::string table_, cells_, order_;
    Stmt reader_;  // stands at row at_
    std::size_t at_ = 0;
    bool ended_ = false;
    std::vector<ReadRow> behind_;  // rows from behindFirst_ on, passed by the last jump
    std::size_t behindFirst_ = 0, behindBytes_ = 0;
    bool keepBehind_ = false;
};

// A rowid table in an order of our own: one rowid a row.
class RowidOrder {
public:
    RowidOrder(const Connection& c, std::string table, std::string cells, std::size_t width)
        : c_(&c), table_(std::move(table)), cells_(std::move(cells)), width_(width) {}
    void set(std::vector<std::int64_t> order) { order_ = std::move(order); }
    void clear() { order_.clear(); }
    bool empty() const { return order_.empty(); }
    std::size_t size() const { return order_.size(); }
    Result<GridBlock> read(std::size_t first, std::size_t count, std::size_t bytes);

private:
    const Connection* c_;
    std::string table_, cells_;
    std::size_t width_;
    std::vector<std::int64_t> order_;
};

}  // namespace trovix::detail
