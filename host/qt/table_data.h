// The first table of an SQLite file, read whole and read-only, for the
// host's table view.
#pragma once

#include <string>
#include <vector>

#include "host/core/result.h"

namespace trovix::qt {

struct TableData {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;  // NULL reads as ""
};

// Opens `hostPath` read-only (never creating or writing it) and reads its
// first table, all columns, rows in `seq` order when the table has such a
// column, else in rowid order. Errors name `subject` (the DOS path).
Result<TableData> readFirstTable(const std::string& hostPath, const std::string& subject);

}  // namespace trovix::qt
