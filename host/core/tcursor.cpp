// Table cursors on SQLite files: checks that never write to a file that is
// not ours, rows buffered into multi-row inserts, one transaction per refill.
#include "host/core/tcursor.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include "host/core/dospath.h"
#include "host/core/host.h"
#include "host/core/text.h"

namespace trovix {

namespace {

// Two instances refilling one table wait for each other this long at most.
constexpr int kBusyTimeoutMs = 10000;
// Rows per multi-row INSERT; fewer when a table has many fields.
constexpr int kBatchRows = 256;
// Committed rows read ahead per query while walking a table.
constexpr int kBlockRows = 256;
// Room left after a row when rows behind it move to make space, so that a run
// of inserts in the middle of a table moves them once, not per insert.
constexpr std::int64_t kSeqGap = std::int64_t{1} << 16;
// A writer's page cache: a refill of a million short rows stays in memory
// until the commit, so it takes no exclusive lock before then.
constexpr const char* kCacheSize = "PRAGMA cache_size = -65536";

constexpr const char* kOpenOp = "Cannot open table";
constexpr const char* kReadOp = "Cannot read table";
constexpr const char* kChangeOp = "Cannot change table";
constexpr const char* kCreateOp = "Cannot create table";

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// Leaves a statement reset, so that no read lock outlives the call that
// took it: a writer on another connection can always commit between calls.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() { sqlite3_reset(s); }
};

std::string quoteId(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// Plain names stay bare in CREATE TABLE, so the schema reads as typed by hand.
std::string schemaId(std::string_view name) {
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) {
        bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        plain = plain && word;
    }
    if (plain && sqlite3_keyword_check(name.data(), static_cast<int>(name.size())))
        plain = false;
    return plain ? std::string(name) : quoteId(name);
}

std::string errnoText(int e) {
    if (e == ENOENT)
        return "no such file";
    if (e == ELOOP)
        return "is a symbolic link";
    std::string text = std::strerror(e);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "DIRS.DB" holds the SQL table "dirs".
std::string tableNameOf(const std::string& path) {
    std::string base = baseName(path);
    auto dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    return toLowerAscii(base);
}

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

struct FileCheck {
    std::optional<std::string> problem;
    std::pair<dev_t, ino_t> id{};
    // No write bit at all: the owner froze the table, and even a process
    // the OS would let write (root) leaves it as it is.
    bool writeProtected = false;
};

// What makes `path` unfit to be one of our tables, judged from the file
// alone and read-only, before SQLite ever sees it.
FileCheck checkFile(const std::string& path) {
    FileCheck out;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        out.problem = errnoText(errno);
        return out;
    }
    if (S_ISLNK(st.st_mode)) {
        out.problem = "is a symbolic link";
        return out;
    }
    if (S_ISDIR(st.st_mode)) {
        out.problem = "is a directory";
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.problem = "not a regular file";
        return out;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        out.problem = errnoText(errno);
        return out;
    }
    unsigned char h[100];
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ssize_t got = regular ? pread(fd, h, sizeof h, 0) : 0;
    ::close(fd);
    out.id = {st.st_dev, st.st_ino};
    out.writeProtected = (st.st_mode & 0222) == 0;
    if (!regular) {
        out.problem = "not a regular file";
    } else if (st.st_size == 0) {
        // SQLite would take an empty file for a new database and write to it.
        out.problem = "empty file, not a Trovix table";
    } else if (got < static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) {
        out.problem = "file is not a database";
    } else if (h[18] == 2 && h[19] == 2) {
        // Reading it would put -wal and -shm files beside it.
        out.problem = "not a Trovix table (write-ahead log mode)";
    } else if (h[18] != 1 || h[19] != 1) {
        out.problem = "file is not a database";
    } else {
        std::uint32_t pageSize = (std::uint32_t{h[16]} << 8) | h[17];
        if (pageSize == 1)
            pageSize = 65536;
        std::uint32_t pages = be32(h + 28);
        bool countValid = pages != 0 && be32(h + 24) == be32(h + 92);
        struct stat journal;
        // A journal left by a writer that died explains a short file; SQLite
        // rolls it back on the next open.
        bool hotJournal = stat((path + "-journal").c_str(), &journal) == 0 && journal.st_size > 0;
        if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
            out.problem = "file is not a database";
        } else if (countValid && !hotJournal &&
                   std::uint64_t{pages} * pageSize > static_cast<std::uint64_t>(st.st_size)) {
            out.problem = "file is truncated";
        }
    }
    return out;
}

struct Schema {
    std::string table;                // as stored in the file
    std::vector<std::string> fields;  // every column but seq, in their order
};

struct SchemaRead {
    std::optional<Schema> schema;
    int rc = SQLITE_OK;
    std::string problem;
};

SchemaRead readSchema(sqlite3* db, const std::string& table) {
    SchemaRead out;
    auto sqlFailure = [&](int rc) {
        out.rc = rc;
        out.problem = sqlite3_errmsg(db);
        return out;
    };
    sqlite3_stmt* raw = nullptr;
    const char* findTable =
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
    if (int rc = sqlite3_prepare_v2(db, findTable, -1, &raw, nullptr); rc != SQLITE_OK)
        return sqlFailure(rc);
    Stmt find(raw);
    sqlite3_bind_text(raw, 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) {
        out.problem = "not a Trovix table: no table " + quoteId(table);
        return out;
    }
    if (rc != SQLITE_ROW)
        return sqlFailure(rc);
    Schema schema;
    schema.table = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    find.reset();

    const char* columns = "SELECT name, type, pk FROM pragma_table_info(?1)";
    if (rc = sqlite3_prepare_v2(db, columns, -1, &raw, nullptr); rc != SQLITE_OK)
        return sqlFailure(rc);
    Stmt cols(raw);
    sqlite3_bind_text(raw, 1, schema.table.data(), static_cast<int>(schema.table.size()),
                      SQLITE_STATIC);
    bool seqKey = false;
    int keys = 0;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        int pk = sqlite3_column_int(raw, 2);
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
        out.problem = "not a Trovix table: no column seq INTEGER PRIMARY KEY";
    } else if (schema.fields.empty()) {
        out.problem = "not a Trovix table: no fields";
    } else {
        out.schema = std::move(schema);
    }
    return out;
}

struct OpenTable {
    Db db;
    Schema schema;
    std::pair<dev_t, ino_t> id{};
    bool readOnly = true;
};

Result<Db> openDb(const std::string& path, const std::string& subject, int flags) {
    sqlite3* raw = nullptr;
    // A connection lives on one thread: no mutex around each call, which a
    // refill or a read of a million rows makes millions of.
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    Db db(raw);
    if (rc != SQLITE_OK)
        return Error{kOpenOp, subject, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    return db;
}

// Checks the file read-only first; only a file that proved to be one of our
// tables is opened for writing. NOTE: a journal left by a writer that died
// is rolled back here, as any SQLite reader would; that is the recovery that
// keeps a killed refill from showing half a table.
Result<OpenTable> openTable(const std::string& path, const std::string& subject, bool forWriting) {
    FileCheck check = checkFile(path);
    if (check.problem)
        return Error{kOpenOp, subject, *check.problem};
    const std::string table = tableNameOf(path);
    auto db = openDb(path, subject, SQLITE_OPEN_READONLY);
    if (!db)
        return db.error();
    SchemaRead read = readSchema(db->get(), table);
    bool readWrite = read.rc == SQLITE_READONLY_ROLLBACK;
    if (!check.writeProtected && (readWrite || (forWriting && read.schema))) {
        db = openDb(path, subject, SQLITE_OPEN_READWRITE);
        if (!db)
            return db.error();
        read = readSchema(db->get(), table);
    }
    if (!read.schema)
        return Error{kOpenOp, subject, read.problem};
    OpenTable out{std::move(db).value(), std::move(*read.schema), check.id, true};
    // A write-protected file opens read-only; its rows can still be read.
    out.readOnly = sqlite3_db_readonly(out.db.get(), "main") != 0;
    if (forWriting && !out.readOnly) {
        sqlite3_exec(out.db.get(), kCacheSize, nullptr, nullptr, nullptr);
        // FULL: a committed refill survives a power loss too; a rollback
        // journal keeps the old rows until then.
        sqlite3_exec(out.db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    }
    return out;
}

int fieldIndex(const std::vector<std::string>& fields, std::string_view name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (equalsIgnoringCase(fields[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

// Cursors of this process that hold a write transaction, by file. A second
// cursor here would wait for the first on the same thread until the busy
// timeout; it is refused at once instead.
std::map<std::pair<dev_t, ino_t>, const void*>& writers() {
    static std::map<std::pair<dev_t, ino_t>, const void*> map;
    return map;
}

}  // namespace

Result<std::string> tableFile(const Host& host, std::string_view name) {
    const std::string subject(name);
    auto close = name.size() > 1 && name[0] == ':' ? name.find(':', 1) : std::string_view::npos;
    if (close == std::string_view::npos || close == 1)
        return Error{kOpenOp, subject, "no alias; a table is named as :Alias:FILE.DB"};
    const std::string alias(name.substr(1, close - 1));
    std::string file(name.substr(close + 1));
    auto dir = host.aliasDir(alias);
    if (!dir)
        return Error{kOpenOp, subject, "the alias " + alias + " is not set"};
    if (file.empty() || file == "." || file == ".." ||
        file.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return Error{kOpenOp, subject, "not a table name"};
    if (file.find('.') == std::string::npos)
        file += ".db";
    std::string found = lookupOnDisk(*dir, file).value_or(file);
    return *dir + (!dir->empty() && dir->back() == '/' ? "" : "/") + found;
}

Status createTable(const std::string& hostFile, const std::vector<std::string>& fields) {
    auto failure = [&](const std::string& why) { return Error{kCreateOp, hostFile, why}; };
    if (fields.empty())
        return failure("no fields");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty() || fields[i].find('\0') != std::string::npos)
            return failure("a field needs a name");
        if (equalsIgnoringCase(fields[i], "seq"))
            return failure("seq is the table order, not a field");
        for (std::size_t j = 0; j < i; ++j) {
            if (equalsIgnoringCase(fields[i], fields[j]))
                return failure("field " + fields[i] + " is named twice");
        }
    }
    const std::string base = baseName(hostFile);
    const std::string table = tableNameOf(hostFile);
    if (base.empty() || table.empty())
        return failure("not a table name");
    struct stat st;
    if (lstat(hostFile.c_str(), &st) == 0)
        return failure("the file exists");
    const std::string dir = hostFile.substr(0, hostFile.size() - base.size());

    // Built under a private name and moved into place without replacing, so
    // a file that appears meanwhile is never touched.
    std::string temp;
    for (int attempt = 0; temp.empty(); ++attempt) {
        std::string candidate =
            dir + "." + base + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            temp = candidate;
        } else if (errno != EEXIST || attempt > 100) {
            return failure(errnoText(errno));
        }
    }
    auto discard = [&](const std::string& why) {
        unlink(temp.c_str());
        unlink((temp + "-journal").c_str());
        return failure(why);
    };
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        Db db(raw);
        if (rc != SQLITE_OK)
            return discard(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        std::string sql = "CREATE TABLE " + schemaId(table) + " (seq INTEGER PRIMARY KEY";
        for (const auto& f : fields)
            sql += ", " + schemaId(f) + " TEXT";
        sql += ")";
        if (sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return discard(sqlite3_errmsg(raw));
        if (sqlite3_close(db.release()) != SQLITE_OK)
            return discard("cannot close the new file");
    }
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, hostFile.c_str(), RENAME_NOREPLACE) != 0) {
        int e = errno;
        if (e == EEXIST)
            return discard("the file exists");
        if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
            return discard(errnoText(e));
        // A file system without RENAME_NOREPLACE: a hard link never replaces.
        if (link(temp.c_str(), hostFile.c_str()) != 0)
            return discard(errno == EEXIST ? "the file exists" : errnoText(errno));
        unlink(temp.c_str());
    }
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

Result<std::vector<std::string>> readColumn(const Host& host, std::string_view alias,
                                            std::string_view table, std::string_view field) {
    std::string bare(alias);
    if (!bare.empty() && bare.front() == ':')
        bare.erase(0, 1);
    if (!bare.empty() && bare.back() == ':')
        bare.pop_back();
    const std::string name = ":" + bare + ":" + std::string(table) + ".db";
    auto path = tableFile(host, name);
    if (!path)
        return path.error();
    auto opened = openTable(*path, name, false);
    if (!opened)
        return opened.error();
    sqlite3* db = opened->db.get();
    int col = fieldIndex(opened->schema.fields, field);
    if (col < 0)
        return Error{kReadOp, name, "no field " + quoteId(field)};
    std::string sql = "SELECT " + quoteId(opened->schema.fields[col]) + " FROM " +
                      quoteId(opened->schema.table) + " ORDER BY seq";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        return Error{kReadOp, name, sqlite3_errmsg(db)};
    Stmt stmt(raw);
    std::vector<std::string> out;
    // Counting first costs a walk over pages the read needs anyway, and
    // spares a large list being moved again and again as it grows.
    const std::string count = "SELECT count(*) FROM " + quoteId(opened->schema.table);
    sqlite3_stmt* counting = nullptr;
    if (sqlite3_prepare_v2(db, count.c_str(), -1, &counting, nullptr) == SQLITE_OK) {
        if (sqlite3_step(counting) == SQLITE_ROW)
            out.reserve(static_cast<std::size_t>(
                std::max<sqlite3_int64>(0, sqlite3_column_int64(counting, 0))));
        sqlite3_finalize(counting);
    }
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        out.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
    }
    if (rc != SQLITE_DONE)
        return Error{kReadOp, name, sqlite3_errmsg(db)};
    return out;
}

// NOTE: rows added at the end are kept in `pending` until a batch is full or
// the cursor moves; while any are pending the last of them is the current
// record. Every other position is a committed row, read ahead in `block`.
struct TCursor::Impl {
    Db db;  // declared first: the statements below are finalized before it closes
    std::string subject;
    std::string table;  // quoted
    std::vector<std::string> fields;
    std::vector<std::string> quotedFields;
    std::pair<dev_t, ino_t> fileId{};
    bool readOnly = false;
    bool editMode = false;
    bool inTxn = false;
    bool txnLost = false;      // a failed change was rolled back; refuse the rest of it
    std::int64_t tailSeq = 0;  // the largest seq, valid in a transaction
    int batchRows = kBatchRows;
    std::string lastReported;

    enum class At { None, Row, Pending } at = At::None;
    std::int64_t seq = 0;  // the current row when at == Row

    std::vector<std::int64_t> blockSeqs;  // committed rows from the current one on
    std::vector<std::string> blockValues;
    std::size_t blockPos = 0;
    bool blockValid = false;
    bool blockToEnd = false;  // the block holds the last row of the table

    std::vector<std::int64_t> pendSeqs;
    std::vector<std::string> pendValues;
    std::size_t pendCount = 0;

    Stmt selectBlock, selectAny, selectMax, insertBatch, insertOne, deleteAll;
    std::vector<Stmt> updates;

    ~Impl() { leaveTxn(); }

    std::size_t width() const { return fields.size(); }
    Error sqlError(const char* op) const { return Error{op, subject, sqlite3_errmsg(db.get())}; }

    Result<sqlite3_stmt*> prepare(Stmt& slot, const std::string& sql, const char* op) {
        if (!slot) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v3(db.get(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw,
                                   nullptr) != SQLITE_OK)
                return sqlError(op);
            slot.reset(raw);
        }
        return slot.get();
    }

    // The insert of `rows` rows, prepared once: its text is built only then,
    // not at every batch.
    Result<sqlite3_stmt*> prepareInsert(Stmt& slot, int rows) {
        if (slot)
            return slot.get();
        return prepare(slot, insertSql(rows), kChangeOp);
    }

    std::string columnList() const {
        std::string out;
        for (const auto& f : quotedFields)
            out += ", " + f;
        return out;
    }

    Status exec(const char* sql, const char* op) {
        if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return sqlError(op);
        return {};
    }

    // Reads committed rows with seq >= from into the block.
    Status fetchBlock(std::int64_t from) {
        auto st = prepare(selectBlock,
                          "SELECT seq" + columnList() + " FROM " + table +
                              " WHERE seq >= ?1 ORDER BY seq LIMIT ?2",
                          kReadOp);
        if (!st)
            return st.error();
        sqlite3_stmt* s = *st;
        ResetOnExit reset{s};
        sqlite3_bind_int64(s, 1, from);
        sqlite3_bind_int(s, 2, kBlockRows);
        blockSeqs.clear();
        blockValues.clear();
        blockValid = false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            blockSeqs.push_back(sqlite3_column_int64(s, 0));
            for (std::size_t f = 0; f < width(); ++f) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, f + 1));
                blockValues.emplace_back(text ? text : "", sqlite3_column_bytes(s, f + 1));
            }
        }
        if (rc != SQLITE_DONE)
            return sqlError(kReadOp);
        blockPos = 0;
        blockValid = true;
        blockToEnd = blockSeqs.size() < static_cast<std::size_t>(kBlockRows);
        return {};
    }

    // Makes the block start at the current row; a row deleted meanwhile by
    // another connection gives way to the one after it.
    Status loadCurrent() {
        if (at != At::Row || blockValid)
            return {};
        if (Status s = fetchBlock(seq); !s)
            return s;
        if (blockSeqs.empty())
            at = At::None;
        else
            seq = blockSeqs[0];
        return {};
    }

    Status begin() {
        if (inTxn)
            return {};
        auto& active = writers();
        if (auto it = active.find(fileId); it != active.end() && it->second != this)
            return Error{kChangeOp, subject, "the table is being changed through another cursor"};
        if (Status s = exec("BEGIN IMMEDIATE", kChangeOp); !s)
            return s;
        inTxn = true;
        active[fileId] = this;
        // Rows read before the lock was taken may be another process's old ones.
        blockValid = false;
        auto st = prepare(selectMax, "SELECT coalesce(max(seq), 0) FROM " + table, kChangeOp);
        if (!st)
            return st.error();
        ResetOnExit reset{*st};
        if (sqlite3_step(*st) != SQLITE_ROW)
            return sqlError(kChangeOp);
        tailSeq = sqlite3_column_int64(*st, 0);
        return {};
    }

    void leaveTxn() {
        if (inTxn) {
            auto& active = writers();
            if (auto it = active.find(fileId); it != active.end() && it->second == this)
                active.erase(it);
        }
        inTxn = false;
    }

    // Undoes the whole transaction: a refill that failed half-way must not
    // leave the old rows with some of the new ones appended.
    Error abort(Error error) {
        if (db && !sqlite3_get_autocommit(db.get()))
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        leaveTxn();
        pendCount = 0;
        at = At::None;
        blockValid = false;
        txnLost = true;
        error.reason += "; the table keeps its earlier rows";
        return error;
    }

    // The values stay in `pendValues` until the statement has run.
    void bindRow(sqlite3_stmt* s, int first, std::size_t row) {
        sqlite3_bind_int64(s, first, pendSeqs[row]);
        for (std::size_t f = 0; f < width(); ++f) {
            const std::string& v = pendValues[row * width() + f];
            sqlite3_bind_text(s, first + 1 + static_cast<int>(f), v.data(),
                              static_cast<int>(v.size()), SQLITE_STATIC);
        }
    }

    std::string insertSql(int rows) const {
        std::string one = "(?";
        for (std::size_t f = 0; f < width(); ++f)
            one += ",?";
        one += ")";
        std::string sql = "INSERT INTO " + table + " (seq" + columnList() + ") VALUES " + one;
        for (int r = 1; r < rows; ++r)
            sql += "," + one;
        return sql;
    }

    Status stepInsert(sqlite3_stmt* s) {
        ResetOnExit reset{s};
        if (sqlite3_step(s) != SQLITE_DONE)
            return sqlError(kChangeOp);
        return {};
    }

    // Writes the pending rows; the last of them becomes a committed current row.
    Status flush() {
        if (pendCount == 0)
            return {};
        const std::size_t rowWidth = width() + 1;
        std::size_t done = 0;
        if (pendCount >= static_cast<std::size_t>(batchRows)) {
            auto st = prepareInsert(insertBatch, batchRows);
            if (!st)
                return st.error();
            for (; pendCount - done >= static_cast<std::size_t>(batchRows); done += batchRows) {
                for (int r = 0; r < batchRows; ++r)
                    bindRow(*st, 1 + static_cast<int>(r * rowWidth), done + r);
                if (Status s = stepInsert(*st); !s)
                    return s;
            }
        }
        if (done < pendCount) {
            auto st = prepareInsert(insertOne, 1);
            if (!st)
                return st.error();
            for (; done < pendCount; ++done) {
                bindRow(*st, 1, done);
                if (Status s = stepInsert(*st); !s)
                    return s;
            }
        }
        if (at == At::Pending) {
            at = At::Row;
            seq = pendSeqs[pendCount - 1];
            blockValid = false;
        }
        pendCount = 0;
        return {};
    }

    Status append() {
        if (pendCount == static_cast<std::size_t>(batchRows)) {
            if (Status s = flush(); !s)
                return s;
        }
        if (pendSeqs.size() == pendCount) {
            pendSeqs.push_back(0);
            pendValues.resize(pendValues.size() + width());
        }
        pendSeqs[pendCount] = ++tailSeq;
        for (std::size_t f = 0; f < width(); ++f)
            pendValues[pendCount * width() + f].clear();
        ++pendCount;
        at = At::Pending;
        blockValid = false;
        return {};
    }

    Status run(const std::string& sql, std::int64_t a, std::int64_t b) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return sqlError(kChangeOp);
        Stmt s(raw);
        sqlite3_bind_int64(raw, 1, a);
        sqlite3_bind_int64(raw, 2, b);
        if (sqlite3_step(raw) != SQLITE_DONE)
            return sqlError(kChangeOp);
        return {};
    }

    // Moves every row after `after` up by kSeqGap. seq is the rowid and must
    // stay unique at every single row update, so the rows first jump past
    // the largest seq and then come back down.
    Status openGap(std::int64_t after) {
        const std::int64_t span = tailSeq - after;
        if (tailSeq > std::numeric_limits<std::int64_t>::max() / 4)
            return Error{kChangeOp, subject, "the table order has no room left"};
        if (Status s = run("UPDATE " + table + " SET seq = seq + ?1 WHERE seq > ?2", span + kSeqGap,
                           after);
            !s)
            return s;
        if (Status s = run("UPDATE " + table + " SET seq = seq - ?1 WHERE seq > ?2", span, tailSeq);
            !s)
            return s;
        tailSeq += kSeqGap;
        return {};
    }

    // A blank row right after the current one, or at the end when there is
    // none; it becomes current.
    Status insertAfterCurrent() {
        if (Status s = begin(); !s)
            return s;
        if (Status s = loadCurrent(); !s)
            return s;
        if (at != At::Row)
            return append();
        std::optional<std::int64_t> next;
        if (blockPos + 1 < blockSeqs.size()) {
            next = blockSeqs[blockPos + 1];
        } else if (!blockToEnd) {
            if (Status s = fetchBlock(seq + 1); !s)
                return s;
            blockValid = false;  // the block no longer starts at the current row
            if (!blockSeqs.empty())
                next = blockSeqs[0];
        }
        if (!next)
            return append();
        if (*next - seq < 2) {
            if (Status s = openGap(seq); !s)
                return s;
        }
        const std::int64_t fresh = seq + 1;
        auto st = prepareInsert(insertOne, 1);
        if (!st)
            return st.error();
        sqlite3_bind_int64(*st, 1, fresh);
        for (std::size_t f = 0; f < width(); ++f)
            sqlite3_bind_text(*st, 2 + static_cast<int>(f), "", 0, SQLITE_STATIC);
        if (Status s = stepInsert(*st); !s)
            return s;
        at = At::Row;
        seq = fresh;
        blockSeqs.assign(1, fresh);
        blockValues.assign(width(), std::string());
        blockPos = 0;
        blockValid = true;
        blockToEnd = false;
        return {};
    }

    Status writeField(int index, std::string_view value) {
        if (Status s = begin(); !s)
            return s;
        if (at == At::Row) {
            if (Status s = loadCurrent(); !s)
                return s;
        }
        if (at == At::None) {
            if (Status s = append(); !s)
                return s;
        }
        if (at == At::Pending) {
            pendValues[(pendCount - 1) * width() + index].assign(value);
            return {};
        }
        if (updates.empty())
            updates.resize(width());
        auto st = prepare(
            updates[index],
            "UPDATE " + table + " SET " + quotedFields[index] + " = ?1 WHERE seq = ?2", kChangeOp);
        if (!st)
            return st.error();
        sqlite3_bind_text(*st, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        sqlite3_bind_int64(*st, 2, seq);
        if (Status s = stepInsert(*st); !s)
            return s;
        blockValues[blockPos * width() + index].assign(value);
        return {};
    }

    // Why a change cannot be made now: nothing when it can, an Error without
    // an operation when the reason was reported already. Changes need edit
    // mode, as on the desktop-database host; `empty` does not.
    std::optional<Error> refusesChange() const {
        if (!db || txnLost)
            return Error{};
        if (readOnly)
            return Error{kChangeOp, subject, "the file is read-only"};
        if (!editMode)
            return Error{kChangeOp, subject, "the table is not in edit mode"};
        return std::nullopt;
    }

    Status commit() {
        if (Status s = flush(); !s)
            return s;
        if (inTxn) {
            if (Status s = exec("COMMIT", kChangeOp); !s)
                return s;
            leaveTxn();
        }
        blockValid = false;
        return {};
    }
};

// An Impl exists from here on, even with no table open, so the methods use impl_ unchecked and
// test t.db instead.
TCursor::TCursor(Host& host) : host_(host), impl_(std::make_unique<Impl>()) {}

// Destroying an open cursor commits like close(), and withdraws the lent pointers into Impl before
// Impl is freed.
TCursor::~TCursor() {
    close();
}

// Returns false whatever happens, so a caller can report and leave in one statement. lastError_
// takes every failure, repeated or not; only the report to the host is held back.
bool TCursor::fail(Error error) {
    std::string line = error.message();
    lastError_ = std::move(error);
    // One line per failure, not one per call that meets it again.
    if (impl_->lastReported != line) {
        impl_->lastReported = line;
        host_.report(*lastError_);
    }
    return false;
}

bool TCursor::open(std::string_view name) {
    close();
    impl_ = std::make_unique<Impl>();
    lastError_.reset();
    Impl& t = *impl_;
    t.subject = std::string(name);
    auto path = tableFile(host_, name);
    if (!path)
        return fail(path.error());
    auto result = openTable(*path, t.subject, true);
    if (!result)
        return fail(result.error());
    OpenTable& opened = result.value();
    t.db = std::move(opened.db);
    t.table = quoteId(opened.schema.table);
    t.fields = std::move(opened.schema.fields);
    for (const auto& f : t.fields)
        t.quotedFields.push_back(quoteId(f));
    t.fileId = opened.id;
    t.readOnly = opened.readOnly;
    int maxVars = sqlite3_limit(t.db.get(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    t.batchRows = std::max(1, std::min(kBatchRows, maxVars / static_cast<int>(t.width() + 1)));
    if (Status s = t.fetchBlock(std::numeric_limits<std::int64_t>::min()); !s) {
        t.db.reset();
        Error e = s.error();
        e.op = kOpenOp;
        return fail(e);
    }
    if (!t.blockSeqs.empty()) {
        t.at = Impl::At::Row;
        t.seq = t.blockSeqs[0];
    }
    return true;
}

void TCursor::close() {
    Impl& t = *impl_;
    if (!t.db)
        return;
    if (Status s = t.commit(); !s)
        fail(t.abort(s.error()));
    t.editMode = false;
    t.txnLost = false;
    t.selectBlock.reset();
    t.selectAny.reset();
    t.selectMax.reset();
    t.insertBatch.reset();
    t.insertOne.reset();
    t.deleteAll.reset();
    t.updates.clear();
    t.db.reset();
    t.at = Impl::At::None;
    t.blockValid = false;
}

bool TCursor::isOpen() const {
    return impl_->db != nullptr;
}

bool TCursor::empty() {
    Impl& t = *impl_;
    if (!t.db || t.txnLost)
        return false;
    if (t.readOnly)
        return fail(Error{kChangeOp, t.subject, "the file is read-only"});
    if (Status s = t.begin(); !s)
        return fail(t.abort(s.error()));
    t.pendCount = 0;
    t.at = Impl::At::None;
    t.blockValid = false;
    // An empty table stays as it is: a DELETE of nothing still writes a
    // journal and syncs the file, at every start of the form.
    auto any = t.prepare(t.selectAny, "SELECT 1 FROM " + t.table + " LIMIT 1", kReadOp);
    if (!any)
        return fail(t.abort(any.error()));
    int rc;
    {
        ResetOnExit reset{*any};
        rc = sqlite3_step(*any);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return fail(t.abort(t.sqlError(kChangeOp)));
    if (rc == SQLITE_ROW) {
        auto st = t.prepare(t.deleteAll, "DELETE FROM " + t.table, kChangeOp);
        if (!st)
            return fail(t.abort(st.error()));
        if (Status s = t.stepInsert(*st); !s)
            return fail(t.abort(s.error()));
    }
    t.tailSeq = 0;
    return true;
}

bool TCursor::edit() {
    Impl& t = *impl_;
    if (!t.db)
        return false;
    if (t.readOnly)
        return fail(Error{kChangeOp, t.subject, "the file is read-only"});
    t.editMode = true;
    return !t.txnLost;
}

bool TCursor::endEdit() {
    Impl& t = *impl_;
    if (!t.db)
        return false;
    // Taken before the flag is cleared: the commit below can succeed although the block's earlier
    // changes were lost, and the caller must still get false.
    const bool lost = t.txnLost;
    t.editMode = false;
    // The failed transaction ends here; the next edit starts afresh.
    t.txnLost = false;
    if (Status s = t.commit(); !s) {
        Error e = t.abort(s.error());
        t.txnLost = false;
        return fail(e);
    }
    return !lost;
}

bool TCursor::isEmpty() {
    Impl& t = *impl_;
    if (!t.db)
        return true;
    // Pending rows count without being flushed.
    if (t.pendCount > 0)
        return false;
    auto st = t.prepare(t.selectAny, "SELECT 1 FROM " + t.table + " LIMIT 1", kReadOp);
    if (!st) {
        fail(st.error());
        return true;
    }
    ResetOnExit reset{*st};
    int rc = sqlite3_step(*st);
    // A failed read is reported and then answers true, as a closed table does.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(t.sqlError(kReadOp));
    return rc != SQLITE_ROW;
}

bool TCursor::insertRecord() {
    Impl& t = *impl_;
    // An error with an empty op means refuse silently.
    if (auto refused = t.refusesChange())
        return refused->op.empty() ? false : fail(*refused);
    if (Status s = t.insertAfterCurrent(); !s)
        return fail(t.abort(s.error()));
    return true;
}

bool TCursor::insertAfterRecord() {
    return insertRecord();
}

bool TCursor::home() {
    Impl& t = *impl_;
    if (!t.db)
        return false;
    // Pending rows must be in the table before the block is read, or the walk would miss them.
    if (Status s = t.flush(); !s)
        return fail(t.abort(s.error()));
    if (Status s = t.fetchBlock(std::numeric_limits<std::int64_t>::min()); !s)
        return fail(s.error());
    if (t.blockSeqs.empty()) {
        t.at = Impl::At::None;
        return false;
    }
    t.at = Impl::At::Row;
    t.seq = t.blockSeqs[0];
    return true;
}

bool TCursor::nextRecord() {
    Impl& t = *impl_;
    if (!t.db)
        return false;
    if (Status s = t.flush(); !s)
        return fail(t.abort(s.error()));
    if (Status s = t.loadCurrent(); !s)
        return fail(s.error());
    if (t.at != Impl::At::Row)
        return false;
    if (t.blockPos + 1 < t.blockSeqs.size()) {
        t.seq = t.blockSeqs[++t.blockPos];
        return true;
    }
    if (t.blockToEnd)
        return false;
    // Sequence numbers may have gaps: from row 7 the search starts at 8 and may land on 12.
    if (Status s = t.fetchBlock(t.seq + 1); !s)
        return fail(s.error());
    if (t.blockSeqs.empty()) {
        t.blockValid = false;  // stays on the last row, read again when needed
        return false;
    }
    t.seq = t.blockSeqs[0];
    return true;
}

bool TCursor::atLast() {
    Impl& t = *impl_;
    // True when the cursor cannot move on, so that a loop "until atLast"
    // ends on a table that failed to open.
    if (!t.db)
        return true;
    if (Status s = t.flush(); !s) {
        fail(t.abort(s.error()));
        return true;
    }
    if (Status s = t.loadCurrent(); !s) {
        fail(s.error());
        return true;
    }
    if (t.at != Impl::At::Row)
        return true;
    if (t.blockPos + 1 < t.blockSeqs.size())
        return false;
    if (t.blockToEnd)
        return true;
    // Starts at the current row, not after it, so the new block holds this row and its followers.
    // At row 40 with 41 behind it, two rows come back and the answer is false.
    if (Status s = t.fetchBlock(t.seq); !s) {
        fail(s.error());
        return true;
    }
    if (t.blockSeqs.empty()) {
        t.at = Impl::At::None;
        return true;
    }
    t.seq = t.blockSeqs[0];
    return t.blockSeqs.size() < 2;
}

std::string TCursor::field(std::string_view name) {
    Impl& t = *impl_;
    if (!t.db)
        return {};
    int index = fieldIndex(t.fields, name);
    if (index < 0) {
        fail(Error{kReadOp, t.subject, "no field " + quoteId(name)});
        return {};
    }
    // Values lie row after row: with 3 pending rows of 4 fields, field 2 of the newest is at (3 -
    // 1) * 4 + 2 = 10.
    if (t.at == Impl::At::Pending)
        return t.pendValues[(t.pendCount - 1) * t.width() + index];
    if (Status s = t.loadCurrent(); !s) {
        fail(s.error());
        return {};
    }
    if (t.at != Impl::At::Row)
        return {};
    return t.blockValues[t.blockPos * t.width() + index];
}

bool TCursor::setField(std::string_view name, std::string_view value) {
    Impl& t = *impl_;
    if (auto refused = t.refusesChange())
        return refused->op.empty() ? false : fail(*refused);
    // A wrong name fails without abort, so earlier changes in the transaction stand; a failed
    // write below does abort.
    int index = fieldIndex(t.fields, name);
    if (index < 0)
        return fail(Error{kChangeOp, t.subject, "no field " + quoteId(name)});
    if (Status s = t.writeField(index, value); !s)
        return fail(t.abort(s.error()));
    return true;
}

}  // namespace trovix
