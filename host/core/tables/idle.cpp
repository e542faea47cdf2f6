// Connections of closed cursors and finished reads, kept while their table
// file stands as they left it: the next cursor or list on that table takes
// one instead of opening the file and reading its schema again. And the
// connections of open cursors, which a list's read may share.
#include <sqlite3.h>

#include <vector>

#include "host/core/tables/internal.h"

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

namespace {

struct Lent {
    const void* owner;
    std::string path;
    std::pair<dev_t, ino_t> id;
    LentConnection connection;
};

std::vector<Lent>& lent() {
    static std::vector<Lent> open;
    return open;
}

}  // namespace

void lendConnection(const void* owner, const std::string& path, std::pair<dev_t, ino_t> id,
                    sqlite3* db, const Schema* schema) {
    withdrawConnection(owner);
    lent().push_back(Lent{owner, path, id, LentConnection{db, schema}});
}

void withdrawConnection(const void* owner) {
    auto& open = lent();
    std::erase_if(open, [owner](const Lent& l) { return l.owner == owner; });
}

namespace {

bool running(sqlite3* db) {
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        if (sqlite3_stmt_busy(s))
            return true;
    }
    return false;
}

}  // namespace

std::optional<LentConnection> lentConnection(const std::string& path, std::pair<dev_t, ino_t> id) {
    for (const Lent& l : lent()) {
        // The same file still, and nothing of the cursor's own under way:
        // a transaction would show rows not yet committed.
        if (l.path == path && l.id == id && sqlite3_get_autocommit(l.connection.db) &&
            !running(l.connection.db))
            return l.connection;
    }
    return std::nullopt;
}

}  // namespace trovix::detail
