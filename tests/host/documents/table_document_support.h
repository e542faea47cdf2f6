// Opening table documents in the tests, and reading their grids whole.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/core/grid/grid.h"

namespace trovix::testing {

// A failure is recorded without ending the test, and null comes back, so callers assert on the
// result before using it.
inline std::unique_ptr<TableDocument> openDocument(const std::string& path) {
    auto doc = openTableDocument(path, "C:\\T");
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().message());
    return doc.ok() ? std::move(doc).value() : nullptr;
}

// The document dies when this returns, so the grid handed out has to work without it.
inline std::unique_ptr<Grid> openGrid(const std::string& path, std::size_t table = 0) {
    auto doc = openDocument(path);
    if (!doc)
        return nullptr;
    auto grid = doc->open(table);
    EXPECT_TRUE(grid.ok()) << (grid.ok() ? "" : grid.error().message());
    return grid.ok() ? std::move(grid).value() : nullptr;
}

// The bound turns a count that never ends into a failure. The assertion leaves only this function;
// a caller goes on after it.
inline void settle(Grid& grid) {
    for (int i = 0; i < 100000 && !grid.counted(); ++i)
        grid.countMore();
    ASSERT_TRUE(grid.counted());
}

// Every row, the count settled first.
inline std::vector<GridRow> allRows(Grid& grid) {
    settle(grid);
    auto rows = grid.rows(0, grid.rowCount());
    EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().message());
    return rows.ok() ? rows.value() : std::vector<GridRow>{};
}

// A row too short yields a marker, so a comparison fails visibly and nothing is read past the
// row's end.
inline std::vector<std::string> columnOf(const std::vector<GridRow>& rows, std::size_t column) {
    std::vector<std::string> out;
    for (const GridRow& row : rows)
        out.push_back(column < row.size() ? row[column] : "<missing>");
    return out;
}

}  // namespace trovix::testing
