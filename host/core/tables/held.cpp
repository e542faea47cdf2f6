// Whether another program holds a table now: a look that never waits.
#include <sqlite3.h>

#include "host/core/tables/internal.h"
#include "host/core/tables/tcursor.h"
#include "host/core/tables/wait.h"

namespace trovix {

using namespace detail;

bool tableHeldNow(const Host& host, std::string_view name, bool write) {
    TableEventScope look(std::chrono::milliseconds(0));
    const auto path = tableFile(host, name);
    if (!path)
        return false;
    const std::string subject(name);
    auto opened = openTable(*path, subject, write);
    if (!opened)
        return tableHeldElsewhere(opened.error());
    sqlite3* db = opened->db.get();
    // A connection kept from before has read the schema already: the rows
    // themselves are what a reader must reach.
    const std::string read = "SELECT 1 FROM " + quoteId(opened->schema.table) + " LIMIT 1";
    if (sqlite3_exec(db, read.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteReason(db) == kHeldReason;
    if (!write || opened->readOnly)
        return false;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteReason(db) == kHeldReason;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace trovix
