// What the table path keeps from one call to the next, and the rules it
// keeps it by. One per Host (Host::tableCache); every TCursor and
// readColumn of that host goes through it.
//
// What it keeps:
// - Idle connections: a connection no cursor or read uses any more, with
//   the stamp of its file as it was given back (at most kMaxIdle, the
//   oldest going first). Taken again only while the file has that stamp;
//   any other commit, ours through another connection or anyone's, or a
//   change of the file's mode drops it. Kept only with no transaction and
//   no statement running (so it holds no lock), and never for a file a
//   cursor of this process is changing.
// - Lent connections: the connection of each open cursor, which a read of a
//   whole column may use while that cursor runs no transaction and no
//   statement (a transaction would show rows not yet committed).
// - The refill memo: per file, the rows this process committed last into a
//   table it emptied and refilled in that transaction. The first list bound
//   after it in the same event scope (TableEventScope) shows them even if
//   another program has committed since: one window, one listing. Later
//   bindings use them only while the file stands as the commit left it.
//
// A read of a column takes the first that serves: the memo, a lent
// connection, an idle connection, a new one (readColumn); a cursor an idle
// connection or a new one.
//
// NOTE: one thread. A cache and everything in it belongs to the thread that
// uses its host's tables, the window's: its connections are opened without
// SQLite's mutex and nothing here locks. The event scope it compares with is
// that thread's too.
//
// Not here: which files a cursor of this process is changing
// (detail::heldForWriting). That is the process's, as its file locks are:
// closing any descriptor of the process on such a file drops them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/base/result.h"
#include "host/core/tables/internal.h"

namespace trovix {

class TableCache {
public:
    TableCache() = default;
    TableCache(const TableCache&) = delete;
    TableCache& operator=(const TableCache&) = delete;

    // openTable, through an idle connection when one serves. `checked`: what
    // checkFile(path) found just now, to spare a second look.
    Result<detail::OpenTable> open(const std::string& path, const std::string& subject,
                                   bool forWriting, const detail::FileCheck* checked = nullptr);
    // Gives a connection back for the next open of its file.
    void keepIdle(const std::string& path, detail::OpenTable table, bool forWriting);

    struct LentConnection {
        sqlite3* db;
        const detail::Schema* schema;
    };
    // While `owner` (a cursor) is open, its connection may serve reads.
    void lend(const void* owner, const std::string& path, std::pair<dev_t, ino_t> id,
              sqlite3* db, const detail::Schema* schema);
    void withdraw(const void* owner);
    std::optional<LentConnection> lent(const std::string& path, std::pair<dev_t, ino_t> id) const;

    // A refill committed: its rows, one column per field, and the file as the
    // commit left it (`stamp`, when it was known).
    void rememberRefill(std::pair<dev_t, ino_t> id, const std::optional<detail::FileStamp>& stamp,
                        std::vector<std::string> fields, std::vector<Column> columns);
    // Any other commit of ours on the file.
    void forgetRefill(std::pair<dev_t, ino_t> id);
    // The refill's column while the memo serves: nothing when a list was
    // bound to it already and the file has changed since (`stamp` is the
    // file now, if it could be told), or the field is not one of the table's.
    std::optional<Column> rememberedColumn(std::pair<dev_t, ino_t> id,
                                           const std::optional<detail::FileStamp>& stamp,
                                           std::string_view field);

private:
    std::optional<detail::OpenTable> takeIdle(const std::string& path,
                                              const detail::FileStamp& stamp, bool forWriting);

    // A form holds two tables; a few more cost descriptors and nothing else.
    static constexpr std::size_t kMaxIdle = 4;

    struct Idle {
        std::string path;
        detail::FileStamp stamp;
        detail::OpenTable table;
        bool forWriting;  // opened read-write, so it serves a cursor too
    };
    struct Lent {
        const void* owner;
        std::string path;
        std::pair<dev_t, ino_t> id;
        LentConnection connection;
    };
    struct Refill {
        std::optional<detail::FileStamp> stamp;  // the file as the commit left it, when known
        std::vector<std::string> fields;
        std::vector<Column> columns;  // one per field, in the same order
        std::uint64_t event = 0;      // the event scope that committed it, 0 for none
        bool unbound = true;          // no list has been bound to it yet
    };

    std::vector<Idle> idle_;  // oldest first
    std::vector<Lent> lent_;
    std::map<std::pair<dev_t, ino_t>, Refill> refills_;
};

}  // namespace trovix
