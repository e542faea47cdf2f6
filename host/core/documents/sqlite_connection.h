// One read-only SQLite connection to a table file, shared by the grids of
// its tables: the mode it was opened in, the time each statement may take,
// the signal that stops one, and, where SQLite's locks cannot tell it of a
// writer, the state of the file it was opened on.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "host/core/base/translate.h"
#include "host/core/grid/grid.h"
#include "host/core/tables/sqlite_db.h"

namespace trovix::detail {

constexpr const char* kOpenOp = N_("Cannot open table");
constexpr const char* kReadOp = N_("Cannot read table");

// What tells a change of the file while no lock of SQLite's does: its
// identity, size and times, SQLite's change counter in its header, and the
// same of its -wal.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modified = 0, changed = 0;  // nanoseconds
    std::uint32_t changeCounter = 0;
    off_t walSize = -1;
    long long walModified = 0;
    bool operator==(const FileState&) const = default;
};
FileState fileStateOf(const std::string& hostPath);

class Connection {
public:
    // Opens `hostPath` to read only. A WAL file is read as it stands: with
    // no -wal as unchanging (immutable), with a -wal and its -shm through
    // that -shm read-only, with a -wal alone through a private index.
    static Result<std::shared_ptr<Connection>> open(const std::string& hostPath,
                                                    const std::string& subject,
                                                    const ReadLimits& limits, bool walMode);

    sqlite3* db() const { return db_.get(); }
    const std::string& subject() const { return subject_; }
    const ReadLimits& limits() const { return limits_; }

    // The time the statements stepped from now on may take: the statement
    // time, or up to `until` if that comes first.
    void allow() const;
    void allowUntil(ReadLimits::Clock::time_point until) const;
    Stmt prepare(const std::string& sql) const;

    void watch(const StopSignal* stop) { stop_ = stop; }
    bool stopped() const { return stop_ && stop_->raised(); }

    // Fails once the file has changed since it was opened, where nothing
    // else would say so (an unchanging or privately indexed read): the
    // pages read before and after a change do not make one table.
    Status unchanged() const;

    // Why the last statement failed, in words for the foot line.
    Error error(const std::string& table) const;

private:
    Connection() = default;
    static int progress(void* connection);

    Db db_;
    std::string subject_, hostPath_;
    ReadLimits limits_;
    const StopSignal* stop_ = nullptr;
    mutable ReadLimits::Clock::time_point deadline_{};
    std::optional<FileState> opened_;  // the file's state when unwatched by locks
};

}  // namespace trovix::detail
