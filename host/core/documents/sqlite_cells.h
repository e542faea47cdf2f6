// Cells read from SQLite bounded: an SQL function cuts each value to its
// first bytes where SQLite holds it and hands on its whole length, so that
// no value a file stores or a view computes is copied whole; and the key
// the view's order compares.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/core/grid/grid.h"

namespace trovix::detail {

// Registers trovix_cell(value, bytes) and trovix_sort_key(value).
void addCellFunctions(sqlite3* db);

// The SQL that reads these columns bounded to `bytes` each:
// trovix_cell("a", 65536), trovix_cell("b", 65536)
std::string boundedCells(const std::vector<GridColumn>& columns, std::size_t bytes);

// One row as read: its texts and the cells cut at the bound.
struct ReadRow {
    GridRow cells;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> cuts;  // column, whole bytes
    std::size_t bytes = 0;
};
// The cells of columns `from`.. of the row `s` stands on, each read by
// trovix_cell: empty for NULL, "(N bytes)" for a blob.
ReadRow readRow(sqlite3_stmt* s, int from);
void appendRow(GridBlock& block, ReadRow&& row);

// A small value read whole (a name or a type from the schema).
std::string plainText(sqlite3_stmt* s, int column);

}  // namespace trovix::detail
