// What the table files, readColumn and the cursor share: checking and opening
// a table file, and the operations their errors name.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/result.h"
#include "host/core/sqlite_db.h"

namespace trovix::detail {

constexpr const char* kOpenOp = "Cannot open table";
constexpr const char* kReadOp = "Cannot read table";
constexpr const char* kChangeOp = "Cannot change table";

// "DIRS.DB" holds the SQL table "dirs".
std::string tableNameOf(const std::string& path);

struct FileCheck {
    std::optional<std::string> problem;
    std::pair<dev_t, ino_t> id{};
    // No write bit at all: the owner froze the table, and even a process
    // the OS would let write (root) leaves it as it is.
    bool writeProtected = false;
};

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
};

// Checks the file read-only first; only a file that proved to be one of our
// tables is opened for writing. NOTE: a journal left by a writer that died
// is rolled back here, as any SQLite reader would; that is the recovery that
// keeps a killed refill from showing half a table.
Result<OpenTable> openTable(const std::string& path, const std::string& subject, bool forWriting);

int fieldIndex(const std::vector<std::string>& fields, std::string_view name);

}  // namespace trovix::detail
