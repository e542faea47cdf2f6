// Opening an SQLite table file read-only, in the mode its files allow, and
// the bounds on what its statements take.
#include "host/core/documents/sqlite_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/base/translate.h"
#include "host/core/documents/sqlite_cells.h"
#include "host/core/documents/sqlite_read_vfs.h"

namespace trovix::detail {

namespace {

// `query` is empty or begins with "&", since it is appended to parameters already there:
// "?mode=ro&vfs=NAME&immutable=1".
std::string uriOf(const std::string& path, const std::string& query) {
    const std::string uri = fileUri(path);
    return uri + "?mode=ro&vfs=" + readOnlyVfs() + query;
}

// False also where the path cannot be reached, not only where nothing is there.
bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// Whole seconds alone would hide two writes within the same second; 2 s and 5 ns give 2000000005.
long long nanoseconds(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

// Reports no failure: what cannot be read keeps its default, so a file that was readable at
// opening and has since gone compares as changed.
FileState fileStateOf(const std::string& hostPath) {
    FileState state;
    struct stat st {};
    // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO.
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0) {
            state.device = st.st_dev;
            state.inode = st.st_ino;
            state.size = st.st_size;
            state.modified = nanoseconds(st.st_mtim);
            state.changed = nanoseconds(st.st_ctim);
        }
        unsigned char counter[4] = {};
        // The counter is stored big-endian at byte 24 of the header: 00 00 01 02 reads as 258. A
        // file too short to hold it leaves 0.
        if (::pread(fd, counter, 4, 24) == 4)
            state.changeCounter = (std::uint32_t{counter[0]} << 24) |
                                  (std::uint32_t{counter[1]} << 16) |
                                  (std::uint32_t{counter[2]} << 8) | counter[3];
        ::close(fd);
    }
    // No -wal leaves walSize at -1, so that even an empty one (0) appearing later is a change.
    if (::stat((hostPath + "-wal").c_str(), &st) == 0) {
        state.walSize = st.st_size;
        state.walModified = nanoseconds(st.st_mtim);
    }
    return state;
}

Result<std::shared_ptr<Connection>> Connection::open(const std::string& hostPath,
                                                     const std::string& subject,
                                                     const ReadLimits& limits, bool walMode) {
    std::shared_ptr<Connection> c(new Connection);
    c->subject_ = subject;
    c->hostPath_ = hostPath;
    c->limits_ = limits;
    // A read-only connection to a WAL file would make the -wal and -shm it
    // lacks. With no -wal there is no writer at work: the file is read as
    // unchanging. With a -wal and no -shm, whoever wrote it is gone: its
    // index is built in private memory. Neither mode takes SQLite's locks,
    // so a change of the file is looked for before each read.
    std::string query;
    if (walMode && !exists(hostPath + "-wal"))
        query = "&immutable=1";
    else if (walMode && !exists(hostPath + "-shm"))
        query = "&trovix_private_index=1";
    else if (walMode)
        query = "&readonly_shm=1";
    // Taken before SQLite opens the file, so that a write in between shows as a change. In the
    // other modes opened_ stays empty and unchanged() passes without looking.
    if (!query.empty() && query != "&readonly_shm=1")
        c->opened_ = fileStateOf(hostPath);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uriOf(hostPath, query).c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // Owned before `rc` is looked at: a failed open mostly still hands back a handle, which must
    // be closed. It is null when SQLite had no memory for one.
    c->db_.reset(raw);
    if (rc != SQLITE_OK)
        return Error{kOpenOp, subject, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
    sqlite3_busy_timeout(raw, 2000);
    // Called about every 1000 steps of SQLite's virtual machine. The bare pointer holds because
    // the Connection owns the handle.
    sqlite3_progress_handler(raw, 1000, &Connection::progress, c.get());
    // The file's own views run on this connection; with trusted_schema off they cannot call
    // functions that are not marked harmless.
    sqlite3_exec(raw, "PRAGMA query_only = 1; PRAGMA trusted_schema = 0", nullptr, nullptr,
                 nullptr);
    addCellFunctions(raw);
    return c;
}

// Nonzero makes SQLite end the statement with SQLITE_INTERRUPT, whether stopped or out of time;
// error() tells the two apart.
int Connection::progress(void* connection) {
    const auto* c = static_cast<const Connection*>(connection);
    return c->stopped() || c->limits_.now() > c->deadline_;
}

// One deadline serves the whole connection, so this also renews the time of a statement still
// being stepped.
void Connection::allow() const {
    deadline_ = limits_.now() + limits_.statementTime;
}

void Connection::allowUntil(ReadLimits::Clock::time_point until) const {
    deadline_ = std::min(limits_.now() + limits_.statementTime, until);
}

// Null when the SQL does not compile; error() must then be asked before another call replaces
// SQLite's code. The time runs from here, not from the first step.
Stmt Connection::prepare(const std::string& sql) const {
    allow();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &s, nullptr);
    return Stmt(s);
}

Status Connection::unchanged() const {
    if (opened_ && fileStateOf(hostPath_) != *opened_)
        return Error{kReadOp, subject_,
                     _("it has changed since it was opened (another program wrote it); F5 reads "
                       "it again")};
    return {};
}

Error Connection::error(const std::string& table) const {
    const std::string subject = subject_ + " (" + table + ")";
    // The low byte is the primary code: SQLITE_IOERR_READ, 266, becomes SQLITE_IOERR, 10.
    switch (sqlite3_errcode(db_.get()) & 0xFF) {
        case SQLITE_INTERRUPT:
            if (stopped())
                return Error{kReadOp, subject, _("stopped")};
            return Error{kReadOp, subject,
                         fill(_("stopped after {1} s, the longest a statement may take"),
                              {std::to_string(limits_.statementTime.count() / 1000)})};
        case SQLITE_NOMEM:
            // A limit of -1 only asks for the bound and leaves it as it is; 0 means none is set.
            // The shift gives MB: 268435456 becomes 256.
            if (const sqlite3_int64 bound = sqlite3_hard_heap_limit64(-1); bound > 0)
                return Error{kReadOp, subject,
                             fill(_("it needs more memory than the table view may take ({1} MB)"),
                                  {std::to_string(bound >> 20)})};
            return Error{kReadOp, subject, _("out of memory")};
        case SQLITE_FULL:
            return Error{kReadOp, subject,
                         _("it needs more room for SQLite's temporary files than the table view "
                           "gives them (256 MiB)")};
        default:
            return Error{kReadOp, subject, sqlite3_errmsg(db_.get())};
    }
}

}  // namespace trovix::detail
