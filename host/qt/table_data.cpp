// Reading the first table of an SQLite file, read-only.
#include "host/qt/table_data.h"

#include <sqlite3.h>

#include <memory>

namespace trovix::qt {

namespace {

// Opens a database and copies the name, column names and rows of its first listed table into plain
// strings. readFirstTable picks the table from the schema, looks among its columns for one to sort
// by, then steps through every row. Failures in these steps return early with an Error, and the
// deleters here free whatever was open. Statements must be finalized before their connection
// closes, which holds because db is declared first and so destroyed last.
struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Doubling inner quotes keeps a name from ending its own quoting: a"b becomes "a""b".
std::string quoted(const std::string& identifier) {
    std::string q = "\"";
    for (char c : identifier) {
        q += c;
        if (c == '"')
            q += '"';
    }
    return q + "\"";
}

// The text call comes before the byte count, so the count is that of the converted UTF-8; using it
// keeps values with embedded zero bytes whole.
std::string text(sqlite3_stmt* s, int column) {
    const auto* bytes = sqlite3_column_text(s, column);
    if (!bytes)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

bool isSeq(const std::string& column) {
    return column.size() == 3 && (column[0] | 0x20) == 's' && (column[1] | 0x20) == 'e' &&
           (column[2] | 0x20) == 'q';
}

}  // namespace

Result<TableData> readFirstTable(const std::string& hostPath, const std::string& subject) {
    auto fail = [&](const std::string& reason) {
        return Error{"Cannot open table", subject, reason};
    };
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(hostPath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Takes ownership before rc is checked, since SQLite usually hands back a handle even when
    // opening fails, and it must still be closed.
    Db db(raw);
    if (rc != SQLITE_OK)
        return fail(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
    // Nothing stored in the file runs functions of its own choosing.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    auto prepare = [&](const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &s, nullptr);
        return Statement(s);
    };

    TableData data;
    Statement first = prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY rowid LIMIT 1");
    // SQLite reads the file only when first used, so a file that is no database passes the open
    // and fails here.
    if (!first)
        return fail(sqlite3_errmsg(db.get()));
    const int step = sqlite3_step(first.get());
    if (step == SQLITE_DONE)
        return fail("the file holds no table");
    if (step != SQLITE_ROW)
        return fail(sqlite3_errmsg(db.get()));
    data.name = text(first.get(), 0);

    bool hasSeq = false;
    Statement info = prepare("PRAGMA table_info(" + quoted(data.name) + ")");
    while (info && sqlite3_step(info.get()) == SQLITE_ROW) {
        data.columns.push_back(text(info.get(), 1));
        hasSeq = hasSeq || isSeq(data.columns.back());
    }

    const std::string select = "SELECT * FROM " + quoted(data.name);
    // The sort column is named only if the table has it, as an unknown column would make the
    // statement fail to prepare.
    Statement rows = prepare(select + (hasSeq ? " ORDER BY seq" : " ORDER BY rowid"));
    if (!rows)
        rows = prepare(select);  // a table WITHOUT ROWID keeps its own order
    if (!rows)
        return fail(sqlite3_errmsg(db.get()));
    const int width = sqlite3_column_count(rows.get());
    int r = SQLITE_ROW;
    while ((r = sqlite3_step(rows.get())) == SQLITE_ROW) {
        std::vector<std::string>& row = data.rows.emplace_back();
        for (int c = 0; c < width; ++c)
            row.push_back(text(rows.get(), c));
    }
    // An error midway discards the rows read so far; a partial table is not returned.
    if (r != SQLITE_DONE)
        return fail(sqlite3_errmsg(db.get()));
    return data;
}

}  // namespace trovix::qt
