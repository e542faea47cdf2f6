// Reading one column of a table in table order, for a list binding.
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>

#include "host/core/system/host.h"
#include "host/core/tables/cache.h"
#include "host/core/tables/internal.h"
#include "host/core/tables/tcursor.h"

namespace trovix {

using namespace detail;

// Turns one field of a table into a vector of strings, one per row in seq order. The two public
// readers differ only in the row limit they pass to readRows, which settles the path, checks the
// file once and looks for a source: remembered rows, a connection lent by an open cursor, or one
// from the cache. Both kinds of connection end in readFrom, which runs the query. The held test
// matches the whole reason text, so an error must carry kHeldReason unchanged to be recognised.
bool tableHeldElsewhere(const Error& error) {
    return error.reason == kHeldReason;
}

namespace {

Result<Column> readFrom(sqlite3* db, const Schema& schema, const std::string& name,
                        std::string_view field, std::optional<std::size_t> limit) {
    int col = fieldIndex(schema.fields, field);
    if (col < 0)
        return Error{kReadOp, name, "no field " + quoteId(field)};
    std::string sql = "SELECT " + quoteId(schema.fields[col]) + " FROM " + quoteId(schema.table) +
                      " ORDER BY seq" + (limit ? " LIMIT " + std::to_string(*limit) : "");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        return Error{kReadOp, name, sqliteReason(db)};
    Stmt stmt(raw);
    auto out = std::make_shared<std::vector<std::string>>();
    // Counting first costs a walk over pages the read needs anyway, and
    // spares a large list being moved again and again as it grows.
    const std::string count = "SELECT count(*) FROM " + quoteId(schema.table);
    sqlite3_stmt* counting = nullptr;
    if (limit) {
        out->reserve(*limit);
    } else if (sqlite3_prepare_v2(db, count.c_str(), -1, &counting, nullptr) == SQLITE_OK) {
        // The count only sizes the vector, so a failure here is passed over and the rows are still
        // read.
        if (sqlite3_step(counting) == SQLITE_ROW)
            out->reserve(static_cast<std::size_t>(
                std::max<sqlite3_int64>(0, sqlite3_column_int64(counting, 0))));
        sqlite3_finalize(counting);
    }
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        // The text is fetched before its byte count, as SQLite may convert the value on the first
        // call. The count keeps embedded NULs, and a NULL value becomes an empty string.
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        out->emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
    }
    // A step that ends in an error discards the rows gathered so far, so part of a column is not
    // taken for the whole.
    if (rc != SQLITE_DONE)
        return Error{kReadOp, name, sqliteReason(db)};
    return Column(std::move(out));
}

Result<Column> readRows(const Host& host, std::string_view alias, std::string_view table,
                        std::string_view field, std::optional<std::size_t> limit) {
    // One colon is taken off each end, so :DATA: and DATA with table DIRS both give :DATA:DIRS.db.
    // An empty alias gives ::DIRS.db, which tableFile refuses.
    std::string bare(alias);
    if (!bare.empty() && bare.front() == ':')
        bare.erase(0, 1);
    if (!bare.empty() && bare.back() == ':')
        bare.pop_back();
    const std::string name = ":" + bare + ":" + std::string(table) + ".db";
    auto path = tableFile(host, name);
    if (!path)
        return path.error();
    TableCache& cache = host.tableCache();
    const FileCheck check = checkFile(*path);
    if (!check.problem) {
        if (auto remembered = cache.rememberedColumn(check.id, check.stamp, field))
            return *remembered;
        // A cursor of ours with the file open and no transaction running
        // reads the same committed rows: its connection serves.
        if (auto lent = cache.lent(*path, check.id))
            return readFrom(lent->db, *lent->schema, name, field, limit);
    }
    auto opened = cache.open(*path, name, false, &check);
    if (!opened)
        return opened.error();
    auto column = readFrom(opened->db.get(), opened->schema, name, field, limit);
    // Only a connection that has just read without error is offered back. The read comes first
    // because this call moves the connection away.
    if (column)
        cache.keepIdle(*path, std::move(opened).value(), false);
    return column;
}

}  // namespace

Result<Column> readColumn(const Host& host, std::string_view alias, std::string_view table,
                          std::string_view field) {
    return readRows(host, alias, table, field, std::nullopt);
}

Result<Column> readColumnStart(const Host& host, std::string_view alias, std::string_view table,
                               std::string_view field, std::size_t rows) {
    return readRows(host, alias, table, field, rows);
}

}  // namespace trovix
