// What the table path keeps from one call to the next; the rules are in
// cache.h.
#include "host/core/tables/cache.h"

#include <sqlite3.h>

#include "host/core/system/host.h"
#include "host/core/tables/wait.h"

namespace trovix {

using namespace detail;

// The host holds the cache without knowing it; it is made here, at its
// first use.
TableCache& Host::tableCache() const {
    if (!tableCache_)
        tableCache_ = {new TableCache, {[](TableCache* cache) { delete cache; }}};
    return *tableCache_;
}

Result<OpenTable> TableCache::open(const std::string& path, const std::string& subject,
                                   bool forWriting, const FileCheck* checked) {
    const FileCheck check = checked ? *checked : checkFile(path);
    if (!check.problem && check.stamp) {
        if (auto kept = takeIdle(path, *check.stamp, forWriting))
            return std::move(*kept);
    }
    return openTable(path, subject, forWriting, &check);
}

std::optional<OpenTable> TableCache::takeIdle(const std::string& path, const FileStamp& stamp,
                                              bool forWriting) {
    std::optional<OpenTable> found;
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (it->path != path || it->stamp.id != stamp.id) {
            ++it;
            continue;
        }
        // Another commit, ours through some other connection or anyone's,
        // or a change of the file's mode: open afresh.
        if (!(it->stamp == stamp)) {
            it = idle_.erase(it);
            continue;
        }
        if (!found && (it->forWriting || !forWriting)) {
            found = std::move(it->table);
            it = idle_.erase(it);
            continue;
        }
        ++it;
    }
    return found;
}

void TableCache::keepIdle(const std::string& path, OpenTable table, bool forWriting) {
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
    if (idle_.size() == kMaxIdle)
        idle_.erase(idle_.begin());
    idle_.push_back(Idle{path, *now.stamp, std::move(table), forWriting});
}

void TableCache::lend(const void* owner, const std::string& path, std::pair<dev_t, ino_t> id,
                      sqlite3* db, const Schema* schema) {
    withdraw(owner);
    lent_.push_back(Lent{owner, path, id, LentConnection{db, schema}});
}

void TableCache::withdraw(const void* owner) {
    std::erase_if(lent_, [owner](const Lent& l) { return l.owner == owner; });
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

std::optional<TableCache::LentConnection> TableCache::lent(const std::string& path,
                                                           std::pair<dev_t, ino_t> id) const {
    for (const Lent& l : lent_) {
        // The same file still, and nothing of the cursor's own under way:
        // a transaction would show rows not yet committed.
        if (l.path == path && l.id == id && sqlite3_get_autocommit(l.connection.db) &&
            !running(l.connection.db))
            return l.connection;
    }
    return std::nullopt;
}

void TableCache::rememberRefill(std::pair<dev_t, ino_t> id, const std::optional<FileStamp>& stamp,
                                std::vector<std::string> fields, std::vector<Column> columns) {
    refills_[id] =
        Refill{stamp, std::move(fields), std::move(columns), TableEventScope::current(), true};
}

void TableCache::forgetRefill(std::pair<dev_t, ino_t> id) {
    refills_.erase(id);
}

std::optional<Column> TableCache::rememberedColumn(std::pair<dev_t, ino_t> id,
                                                   const std::optional<FileStamp>& stamp,
                                                   std::string_view field) {
    const auto it = refills_.find(id);
    if (it == refills_.end())
        return std::nullopt;
    Refill& refill = it->second;
    // The first list bound after the refill, in the same event, shows what
    // it committed even if another program has committed since: one window,
    // one listing. Otherwise only while the file is as the refill left it.
    const bool unchanged = stamp && refill.stamp && *stamp == *refill.stamp;
    const bool rightAfter =
        refill.unbound && refill.event != 0 && refill.event == TableEventScope::current();
    if (!rightAfter && !unchanged) {
        refills_.erase(it);
        return std::nullopt;
    }
    const int index = fieldIndex(refill.fields, field);
    if (index < 0)
        return std::nullopt;
    refill.unbound = false;
    return refill.columns[static_cast<std::size_t>(index)];
}

}  // namespace trovix
