// What the table files, readColumn and the cursor share: checking and opening
// a table file, and the operations their errors name.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/base/result.h"
#include "host/core/tables/sqlite_db.h"
#include "host/core/tables/tcursor.h"

namespace trovix::detail {

constexpr const char* kOpenOp = "Cannot open table";
constexpr const char* kReadOp = "Cannot read table";
constexpr const char* kChangeOp = "Cannot change table";

// Why a table call failed when another program holds the table: the
// status line says which and that nothing was lost.
constexpr const char* kHeldReason = "another program holds it; its rows were kept";

// The reason for the last failure on `db`, in plain words.
std::string sqliteReason(sqlite3* db);

// "DIRS.DB" holds the SQL table "dirs".
std::string tableNameOf(const std::string& path);

// What tells one state of a table file from another: the file itself, its
// size and times, and the version SQLite writes into the header at every
// commit (the bytes its own readers compare to know their cache is stale).
struct FileStamp {
    std::pair<dev_t, ino_t> id{};
    off_t size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    // Times have the grain of the system's clock tick; a change of mode,
    // owner or links right after a commit may leave them as they were.
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    nlink_t links = 0;
    std::array<unsigned char, 16> version{};
    bool operator==(const FileStamp&) const = default;
};
constexpr off_t kVersionOffset = 24;

struct FileCheck {
    std::optional<std::string> problem;
    // Set for a sound table file with no journal beside it.
    std::optional<FileStamp> stamp;
    std::pair<dev_t, ino_t> id{};
    // No write bit at all: the owner froze the table, and even a process
    // the OS would let write (root) leaves it as it is.
    bool writeProtected = false;
    // More than one name: the same file is someone else's too.
    bool linked = false;
};

// A cursor of this process holds a write transaction on the file.
bool heldForWriting(std::pair<dev_t, ino_t> id);

// What makes `path` unfit to be one of our tables, judged from the file
// alone and read-only, before SQLite ever sees it.
FileCheck checkFile(const std::string& path);

struct Schema {
    std::string table;                // as stored in the file
    std::vector<std::string> fields;  // every column but seq, in their order
};

struct OpenTable {
    Db db;
    Schema schema;
    std::pair<dev_t, ino_t> id{};
    bool readOnly = true;
    // Why a table opened for writing can only be read; empty when the file
    // itself is read-only.
    std::string readOnlyReason;
};

// Checks the file read-only first; only a file that proved to be one of our
// tables is opened for writing. NOTE: a journal left by a writer that died
// is rolled back here, as any SQLite reader would; that is the recovery that
// keeps a killed refill from showing half a table.
// `checked`: what checkFile(path) found just now, to spare a second look.
// TableCache::open serves from its idle connections first.
Result<OpenTable> openTable(const std::string& path, const std::string& subject, bool forWriting,
                            const FileCheck* checked = nullptr);

int fieldIndex(const std::vector<std::string>& fields, std::string_view name);

}  // namespace trovix::detail
