// The bounded cell and the sort key as SQL functions.
#include "host/core/documents/sqlite_cells.h"

#include <cstring>

#include "host/core/base/translate.h"
#include "host/core/grid/cells.h"
#include "host/core/grid/sort.h"
#include "host/core/tables/sqlite_db.h"

namespace trovix::detail {

namespace {

// A cell as trovix_cell hands it on: one byte of kind ('t' text, 'b' a
// blob), its whole length in eight bytes, then up to the bound of its text.
constexpr std::size_t kHead = 9;

void cellFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_value* value = argv[0];
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto limit =
        static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_value_int64(argv[1])));
    std::string_view text;
    if (type != SQLITE_BLOB) {
        const auto* p = sqlite3_value_text(value);
        if (!p) {
            sqlite3_result_error_nomem(context);
            return;
        }
        text = std::string_view(reinterpret_cast<const char*>(p),
                                static_cast<std::size_t>(sqlite3_value_bytes(value)));
    }
    const auto whole = static_cast<std::uint64_t>(sqlite3_value_bytes(value));
    const std::size_t kept = wholeCharacters(text, limit);
    std::string out(kHead + kept, '\0');
    out[0] = type == SQLITE_BLOB ? 'b' : 't';
    for (int i = 0; i < 8; ++i)
        out[1 + static_cast<std::size_t>(i)] = static_cast<char>((whole >> (8 * i)) & 0xFF);
    if (kept != 0)  // a blob keeps no text, and its view has no data to copy from
        std::memcpy(out.data() + kHead, text.data(), kept);
    sqlite3_result_blob(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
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
    if (key.rank == 0)
        sqlite3_result_null(context);
    else if (key.rank == 1)
        sqlite3_result_double(context, key.number);
    else
        sqlite3_result_blob(context, key.text.data(), static_cast<int>(key.text.size()),
                            SQLITE_TRANSIENT);
}

}  // namespace

void addCellFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function(db, "trovix_cell", 2, flags, nullptr, cellFunction, nullptr, nullptr);
    sqlite3_create_function(db, "trovix_sort_key", 1, flags, nullptr, sortKeyFunction, nullptr,
                            nullptr);
}

std::string boundedCells(const std::vector<GridColumn>& columns, std::size_t bytes) {
    std::string sql;
    for (const GridColumn& column : columns)
        sql += std::string(sql.empty() ? "" : ", ") + "trovix_cell(" + quoteId(column.name) + ", " +
               std::to_string(bytes) + ")";
    return sql;
}

ReadRow readRow(sqlite3_stmt* s, int from) {
    ReadRow row;
    const int width = sqlite3_column_count(s);
    for (int i = from; i < width; ++i) {
        std::string& cell = row.cells.emplace_back();
        if (sqlite3_column_type(s, i) != SQLITE_BLOB)
            continue;  // NULL
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, i));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s, i));
        if (!p || n < kHead)
            continue;
        std::uint64_t whole = 0;
        for (int b = 7; b >= 0; --b)
            whole = (whole << 8) | p[1 + b];
        if (p[0] == 'b') {
            cell = fill(_("({1} bytes)"), {std::to_string(whole)});
        } else {
            cell.assign(reinterpret_cast<const char*>(p) + kHead, n - kHead);
            if (whole > cell.size())
                row.cuts.emplace_back(static_cast<std::uint32_t>(i - from), whole);
        }
        row.bytes += cell.size();
    }
    return row;
}

void appendRow(GridBlock& block, ReadRow&& row) {
    const auto at = static_cast<std::uint32_t>(block.rows.size());
    for (const auto& [column, whole] : row.cuts)
        block.cuts.push_back({at, column, whole});
    block.bytes += row.bytes;
    block.rows.push_back(std::move(row.cells));
}

std::string plainText(sqlite3_stmt* s, int column) {
    const auto* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                : std::string();
}

}  // namespace trovix::detail
