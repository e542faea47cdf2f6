// Opening a checked table file with SQLite and reading its schema.
#include <sqlite3.h>
#include <unistd.h>

#include "host/core/base/translate.h"
#include "host/core/tables/internal.h"
#include "host/core/tables/wait.h"
#include "host/core/text/text.h"

namespace trovix {

using namespace detail;

namespace {

// A writer's page cache: a refill of a million short rows stays in memory
// until the commit, so it takes no exclusive lock before then.
constexpr const char* kCacheSize = "PRAGMA cache_size = -65536";

struct SchemaRead {
    std::optional<Schema> schema;
    // Anything in the file beside its one table (a trigger, a view, an
    // index, another table) makes it someone else's: it is read, never
    // written.
    bool onlyOurTable = false;
    int rc = SQLITE_OK;
    std::string problem;
};

// One walk of the file's schema finds the table and tells whether anything
// stands beside it; a start opens two tables, and each statement prepared
// here is a good part of an open's cost.
SchemaRead readSchema(sqlite3* db, const std::string& table) {
    SchemaRead out;
    auto sqlFailure = [&](int rc) {
        out.rc = rc;
        out.problem = sqliteReason(db);
        return out;
    };
    sqlite3_stmt* raw = nullptr;
    if (int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &raw, nullptr);
        rc != SQLITE_OK)
        return sqlFailure(rc);
    Stmt entries(raw);
    std::optional<std::string> found;
    int entryCount = 0;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        ++entryCount;
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        // Case folded as SQLite folds a table's name: ASCII letters only.
        if (!found && type && name && std::string_view(type) == "table" &&
            sqlite3_stricmp(name, table.c_str()) == 0)
            found = name;
    }
    if (rc != SQLITE_DONE)
        return sqlFailure(rc);
    entries.reset();
    if (!found) {
        out.problem = fill(_("not a Trovix table: no table {1}"), {quoteId(table)});
        return out;
    }
    out.onlyOurTable = entryCount == 1;
    Schema schema;
    schema.table = std::move(*found);

    // The pragma itself rather than its table-valued function: no virtual
    // table to set up for one statement.
    const std::string columns = "PRAGMA table_info(" + quoteId(schema.table) + ")";
    if (rc = sqlite3_prepare_v2(db, columns.c_str(), -1, &raw, nullptr); rc != SQLITE_OK)
        return sqlFailure(rc);
    Stmt cols(raw);
    bool seqKey = false;
    int keys = 0;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2));
        int pk = sqlite3_column_int(raw, 5);
        keys += pk != 0;
        if (equalsIgnoringCase(name, "seq")) {
            seqKey = pk == 1 && type && equalsIgnoringCase(type, "INTEGER");
        } else {
            schema.fields.push_back(std::move(name));
        }
    }
    if (rc != SQLITE_DONE)
        return sqlFailure(rc);
    if (!seqKey || keys != 1) {
        out.problem = _("not a Trovix table: no column seq INTEGER PRIMARY KEY");
    } else if (schema.fields.empty()) {
        out.problem = _("not a Trovix table: no fields");
    } else {
        out.schema = std::move(schema);
    }
    return out;
}

Result<Db> openDb(const std::string& path, const std::string& subject, int flags) {
    sqlite3* raw = nullptr;
    // A connection lives on one thread: no mutex around each call, which a
    // refill or a read of a million rows makes millions of.
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    Db db(raw);
    if (rc != SQLITE_OK)
        return Error{kOpenOp, subject, raw ? sqliteReason(raw) : sqlite3_errstr(rc)};
    sqlite3_extended_result_codes(raw, 1);
    // Nothing stored in a file runs functions of its own choosing.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Two instances refilling one table wait for each other, within the
    // budget of the event at work.
    sqlite3_busy_handler(raw, waitForTable, const_cast<std::string*>(tableWaitName(subject)));
    return db;
}

// Whether the file as it stands, its journal left out, is plainly ours: a
// file beside a dead writer's journal is told apart before anything may
// roll that journal back, which writes the file.
bool standsAsOurTable(const std::string& path, const std::string& subject,
                      const std::string& table) {
    const std::string uri = fileUri(path);
    auto db = openDb(uri + "?mode=ro&immutable=1", subject, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!db)
        return false;
    const SchemaRead read = readSchema(db->get(), table);
    return read.schema && read.onlyOurTable;
}

}  // namespace

namespace detail {

Result<OpenTable> openTable(const std::string& path, const std::string& subject, bool forWriting,
                            const FileCheck* checked) {
    const FileCheck check = checked ? *checked : checkFile(path);
    if (check.problem)
        return Error{kOpenOp, subject, *check.problem};
    const std::string table = tableNameOf(path);
    // A writer opens read-write at once: opening and reading the schema
    // write nothing, and a file that is not one of ours is refused below
    // before anything is written. Only a journal left behind is rolled
    // back, as a read-only open would have led to as well.
    const bool writable = forWriting && !check.writeProtected && !check.linked;
    // A journal beside the file may be a dead writer's, which the first read
    // of a connection that may write rolls back: such a file is read first
    // by one that may not.
    const bool journal = writable && ::access((path + "-journal").c_str(), F_OK) == 0;
    const bool openedWritable = writable && !journal;
    auto db = openDb(path, subject, openedWritable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    if (!db)
        return db.error();
    SchemaRead read = readSchema(db->get(), table);
    std::string notOurs;
    if (check.linked)
        notOurs = _("the file has other names (hard links), so it is only read");
    else if (read.schema && !read.onlyOurTable)
        notOurs = _("the file holds more than a Trovix table, so it is only read");
    if (read.rc == SQLITE_READONLY_ROLLBACK &&
        (!notOurs.empty() || !standsAsOurTable(path, subject, table)))
        return Error{kOpenOp, subject,
                     _("a change to it was cut short, and as it is not plainly a Trovix table "
                       "it is left for the program that writes it")};
    if (openedWritable && !notOurs.empty()) {
        // Someone else's file: this connection must not be able to write it.
        db = openDb(path, subject, SQLITE_OPEN_READONLY);
        if (!db)
            return db.error();
        read = readSchema(db->get(), table);
    }
    const bool readWrite =
        !openedWritable && notOurs.empty() && (read.rc == SQLITE_READONLY_ROLLBACK || writable);
    if (!check.writeProtected && readWrite) {
        db = openDb(path, subject, SQLITE_OPEN_READWRITE);
        if (!db)
            return db.error();
        read = readSchema(db->get(), table);
    }
    if (!read.schema)
        return Error{kOpenOp, subject, read.problem};
    OpenTable out{std::move(db).value(), std::move(*read.schema), check.id, true, {}};
    // A write-protected file opens read-only; its rows can still be read.
    out.readOnly = sqlite3_db_readonly(out.db.get(), "main") != 0;
    if (forWriting)
        out.readOnlyReason = std::move(notOurs);
    if (forWriting && !out.readOnly) {
        sqlite3_exec(out.db.get(), kCacheSize, nullptr, nullptr, nullptr);
        // FULL: a committed refill survives a power loss too; a rollback
        // journal keeps the old rows until then.
        sqlite3_exec(out.db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    }
    return out;
}

std::string sqliteReason(sqlite3* db) {
    const int rc = sqlite3_errcode(db) & 0xff;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return _(kHeldReason);
    return sqlite3_errmsg(db);
}

int fieldIndex(const std::vector<std::string>& fields, std::string_view name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (equalsIgnoringCase(fields[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace detail

}  // namespace trovix
