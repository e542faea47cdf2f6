// Read-only tables for the host's table view: an SQLite file's tables and
// views, or a dBASE file, read a block of rows at a time.
#pragma once

#include <cstddef>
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
    // Rows [first, first + count) clipped to the table.
    virtual Result<std::vector<GridRow>> rows(std::size_t first, std::size_t count) = 0;
    // Orders the rows by one column (numbers as numbers, dates as dates,
    // empty values first), stable; column -1 is the table's own order.
    virtual Status sortBy(int column, bool descending) = 0;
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
};

// A view's name as the table chooser lists it among the tables: "big (view)".
std::string viewName(const std::string& view);

// Opens `hostPath` only to read it, whatever its extension: an SQLite file
// or a dBASE file (its memo file and .CPG found beside it, ignoring case).
// Anything else, and a file whose header does not fit its size, is an Error
// naming `subject` that says what the file is not. Nothing is written,
// neither the file nor a journal beside it.
Result<std::unique_ptr<TableDocument>> openTableDocument(const std::string& hostPath,
                                                         const std::string& subject);

}  // namespace trovix
