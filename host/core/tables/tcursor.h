// Table cursors on the host's tables: one SQLite file per table in an
// alias directory, one TEXT column per field and an integer `seq` giving
// the table order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/base/result.h"

namespace trovix {

class Host;

// On disk: file `DIRS.DB` holds `CREATE TABLE dirs (seq INTEGER PRIMARY KEY,
// directory TEXT)`; other programs read it with
// `SELECT directory FROM dirs ORDER BY seq`.
Status createTable(const std::string& hostFile, const std::vector<std::string>& fields);

// Resolves ":Ostrel:DIRS.DB" (alias and file name, both ignoring case) to
// the host file. An alias that is not set is an Error.
Result<std::string> tableFile(const Host& host, std::string_view name);

// One column's values in table order; shared, never changed once made.
using Column = std::shared_ptr<const std::vector<std::string>>;

// Every value of one column in table order, for a list binding. `binding`
// names the table without ".db": alias ":Ostrel:", table "dirs", field
// "directory" (all ignoring case).
Result<Column> readColumn(const Host& host, std::string_view alias, std::string_view table,
                          std::string_view field);
// The first `rows` values of that column (all of them when it has fewer; a
// column the process has just written comes whole).
Result<Column> readColumnStart(const Host& host, std::string_view alias, std::string_view table,
                               std::string_view field, std::size_t rows);

// The failure was another program holding the table; nothing was changed.
bool tableHeldElsewhere(const Error& error);
// Whether another program holds ":Ostrel:DIRS.DB" now so that its rows
// cannot be read (with `write`, nor a refill's lock taken). It looks once,
// never waits and reports nothing; a table missing or broken is not held.
bool tableHeldNow(const Host& host, std::string_view name, bool write);

// NOTE: every change the form makes between one empty() or edit() and the
// next endEdit() or close() is one transaction, taken with BEGIN IMMEDIATE:
// after a crash at any moment the table holds the old rows, the new ones,
// or none, and two processes refilling one table wait for each other.
class TCursor {
public:
    explicit TCursor(Host& host);
    ~TCursor();
    TCursor(const TCursor&) = delete;
    TCursor& operator=(const TCursor&) = delete;

    // Opens ":Ostrel:DIRS.DB"; on a cursor still open, closes it first. A
    // table that is missing, unreadable, not SQLite or not such a table is
    // reported on the status line (never created, changed or repaired).
    bool open(std::string_view name);
    void close();  // keeps pending changes
    bool isOpen() const;

    bool empty();  // deletes every record
    bool edit();
    bool endEdit();  // keeps the changes
    bool isEmpty();

    // Add a blank record right after the current one (at the end when there
    // is none) and make it current.
    bool insertRecord();
    bool insertAfterRecord();

    bool home();
    bool nextRecord();
    bool atLast();  // true on the last record, and on an empty table

    // The current record's field (name ignoring case). A read with no current
    // record gives ""; a write with no current record adds a record.
    std::string field(std::string_view name);
    bool setField(std::string_view name, std::string_view value);

    const std::optional<Error>& lastError() const { return lastError_; }

private:
    struct Impl;
    bool fail(Error error);
    Host& host_;
    std::unique_ptr<Impl> impl_;
    std::optional<Error> lastError_;
};

}  // namespace trovix
