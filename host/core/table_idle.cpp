// Connections of closed cursors and finished reads, kept while their table
// file stands as they left it: the next cursor or list on that table takes
// one instead of opening the file and reading its schema again.
#include <sqlite3.h>

#include <vector>

#include "host/core/table_internal.h"

namespace trovix::detail {

namespace {

struct Idle {
    std::string path;
    FileStamp stamp;
    OpenTable table;
    bool forWriting;  // opened read-write, so it serves a cursor too
};

// A form holds two tables; a few more cost descriptors and nothing else.
constexpr std::size_t kMaxIdle = 4;

// NOTE: one thread only, like the cursors.
std::vector<Idle>& idle() {
    static std::vector<Idle> kept;
    return kept;
}

}  // namespace

std::optional<OpenTable> takeIdleTable(const std::string& path, const FileStamp& stamp,
                                       bool forWriting) {
    auto& kept = idle();
    std::optional<OpenTable> found;
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->path != path || it->stamp.id != stamp.id) {
            ++it;
            continue;
        }
        // Another commit, ours through some other connection or anyone's,
        // or a change of the file's mode: open afresh.
        if (!(it->stamp == stamp)) {
            it = kept.erase(it);
            continue;
        }
        if (!found && (it->forWriting || !forWriting)) {
            found = std::move(it->table);
            it = kept.erase(it);
            continue;
        }
        ++it;
    }
    return found;
}

void keepIdleTable(const std::string& path, OpenTable table, bool forWriting) {
    // Only a connection with nothing running: no transaction, so no lock.
    sqlite3* db = table.db.get();
    if (!db || !sqlite3_get_autocommit(db) || sqlite3_next_stmt(db, nullptr))
        return;
    if (heldForWriting(table.id))
        return;
    const FileCheck now = checkFile(path);
    if (!now.stamp || now.stamp->id != table.id)
        return;
    // Its page cache goes; the file's pages stay in the system's cache.
    sqlite3_db_release_memory(db);
    auto& kept = idle();
    if (kept.size() == kMaxIdle)
        kept.erase(kept.begin());
    kept.push_back(Idle{path, *now.stamp, std::move(table), forWriting});
}

void dropIdleTables() {
    idle().clear();
}

}  // namespace trovix::detail
