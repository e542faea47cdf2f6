// Table files before SQLite sees them: the read-only check, the file a table
// name stands for, and creating a new table without touching any other file.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/core/base/syscalls.h"
#include "host/core/paths/dospath.h"
#include "host/core/paths/host_names.h"
#include "host/core/system/host.h"
#include "host/core/tables/header.h"
#include "host/core/tables/internal.h"
#include "host/core/tables/tcursor.h"
#include "host/core/text/text.h"

namespace trovix {

using namespace detail;

namespace {

// Resolves table names to paths, judges files by their type and header without SQLite, and makes
// new empty tables. tableFile turns :Alias:FILE into a path under the alias directory and does not
// require the file to exist. checkFile looks at a path, then at the opened file, and yields a
// problem, or the identity and, for a file at rest, the stamp that the cache compares. createTable
// builds the database under a temporary name beside its target and gives it the final name as the
// last step that can fail.
constexpr const char* kCreateOp = "Cannot create table";

// Plain names stay bare in CREATE TABLE, so the schema reads as typed by hand.
std::string schemaId(std::string_view name) {
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) {
        bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        plain = plain && word;
    }
    // A keyword such as order passes the letter test but would break the statement if left bare,
    // so it is quoted like 2nd or my table.
    if (plain && sqlite3_keyword_check(name.data(), static_cast<int>(name.size())))
        plain = false;
    return plain ? std::string(name) : quoteId(name);
}

std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

namespace detail {

std::string tableNameOf(const std::string& path) {
    std::string base = lastName(path);
    // Only the last dot cuts the name, and not when it comes first: A.B.DB gives a.b, while .DB
    // has its dot at 0 and becomes .db.
    auto dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    return toLowerAscii(base);
}

FileCheck checkFile(const std::string& path) {
    FileCheck out;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        out.problem = errnoText(errno);
        return out;
    }
    if (S_ISLNK(st.st_mode)) {
        out.problem = "is a symbolic link";
        return out;
    }
    if (S_ISDIR(st.st_mode)) {
        out.problem = "is a directory";
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.problem = "not a regular file";
        return out;
    }
    if (heldForWriting({st.st_dev, st.st_ino})) {
        // Closing a descriptor of our own on it would drop every lock this
        // process holds on the file, the transaction's among them. It proved
        // sound when that cursor opened it; mid-change it has no stamp.
        out.id = {st.st_dev, st.st_ino};
        out.writeProtected = (st.st_mode & 0222) == 0;
        out.linked = st.st_nlink > 1;
        return out;
    }
    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the name since the lstat, and
    // O_NOCTTY keeps a terminal from becoming the process's own.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // O_NOFOLLOW: the file became a link since it was looked at.
        out.problem = errno == ELOOP ? "is a symbolic link" : errnoText(errno);
        return out;
    }
    char h[kSqliteHeaderSize];
    // The path may name another file by now, so st is filled again from the descriptor; the id,
    // mode, size and times used below belong to the file whose header is read.
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ssize_t got = regular ? pread(fd, h, sizeof h, 0) : 0;
    ::close(fd);
    out.id = {st.st_dev, st.st_ino};
    out.writeProtected = (st.st_mode & 0222) == 0;
    out.linked = st.st_nlink > 1;
    if (!regular) {
        out.problem = "not a regular file";
        return out;
    }
    const std::string_view first(h, got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto header = readSqliteHeader(first);
    struct stat journal;
    // A journal left by a writer that died explains a short file; SQLite
    // rolls it back on the next open.
    const bool hotJournal = st.st_size > 0 && header && header->rollbackJournal() &&
                            stat((path + "-journal").c_str(), &journal) == 0 &&
                            journal.st_size > 0;
    // With a valid page count, 10 pages of 4096 bytes need 40960; a file of 36864 is called
    // truncated unless a hot journal lies beside it.
    out.problem = tableHeaderProblem(first, static_cast<std::uint64_t>(st.st_size), hotJournal);
    // A hot journal means the next open will change the file, so no stamp is given for its present
    // state.
    if (!out.problem && !hotJournal) {
        FileStamp stamp{out.id,
                        st.st_size,
                        nanoseconds(st.st_mtim),
                        nanoseconds(st.st_ctim),
                        st.st_mode,
                        st.st_uid,
                        st.st_gid,
                        st.st_nlink,
                        {}};
        std::memcpy(stamp.version.data(), h + kVersionOffset, stamp.version.size());
        out.stamp = stamp;
    }
    return out;
}

}  // namespace detail

Result<std::string> tableFile(const Host& host, std::string_view name) {
    const std::string subject(name);
    // In :DATA:DIRS the second colon is at 5, giving alias DATA and file DIRS, which becomes
    // DIRS.db below. In ::DIRS it is at 1, an empty alias, and the name is refused.
    auto close = name.size() > 1 && name[0] == ':' ? name.find(':', 1) : std::string_view::npos;
    if (close == std::string_view::npos || close == 1)
        return Error{kOpenOp, subject, "no alias; a table is named as :Alias:FILE.DB"};
    const std::string alias(name.substr(1, close - 1));
    std::string file(name.substr(close + 1));
    auto dir = host.aliasDir(alias);
    if (!dir)
        return Error{kOpenOp, subject, "the alias " + alias + " is not set"};
    // Without separators the name cannot lead out of the alias directory. The view is given its
    // length of 3 so that the NUL is searched for too.
    if (file.empty() || file == "." || file == ".." ||
        file.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return Error{kOpenOp, subject, "not a table name"};
    if (file.find('.') == std::string::npos)
        file += ".db";
    // A name not found on disk is kept as typed, so the path of a table yet to be created can be
    // asked for.
    std::string found = lookupOnDisk(*dir, file).value_or(file);
    return *dir + (!dir->empty() && dir->back() == '/' ? "" : "/") + found;
}

Status createTable(const std::string& hostFile, const std::vector<std::string>& fields) {
    auto failure = [&](const std::string& why) { return Error{kCreateOp, hostFile, why}; };
    if (fields.empty())
        return failure("no fields");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty() || fields[i].find('\0') != std::string::npos)
            return failure("a field needs a name");
        // SQLite compares column names without case, so SEQ would clash with the key column, and
        // Name with NAME below.
        if (equalsIgnoringCase(fields[i], "seq"))
            return failure("seq is the table order, not a field");
        for (std::size_t j = 0; j < i; ++j) {
            if (equalsIgnoringCase(fields[i], fields[j]))
                return failure("field " + fields[i] + " is named twice");
        }
    }
    const std::string base = lastName(hostFile);
    const std::string table = tableNameOf(hostFile);
    if (base.empty() || table.empty())
        return failure("not a table name");
    struct stat st;
    if (lstat(hostFile.c_str(), &st) == 0)
        return failure("the file exists");
    const std::string dir = hostFile.substr(0, hostFile.size() - base.size());

    // Built under a private name and moved into place without replacing, so
    // a file that appears meanwhile is never touched.
    std::string temp;
    // A name already taken leads to the next number; another error, or a clash at attempt 101,
    // gives up.
    for (int attempt = 0; temp.empty(); ++attempt) {
        std::string candidate =
            dir + "." + base + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            temp = candidate;
        } else if (errno != EEXIST || attempt > 100) {
            return failure(errnoText(errno));
        }
    }
    // The reason arrives as a finished string, so the unlinks may change errno without spoiling
    // it.
    auto discard = [&](const std::string& why) {
        unlink(temp.c_str());
        unlink((temp + "-journal").c_str());
        return failure(why);
    };
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        Db db(raw);
        if (rc != SQLITE_OK)
            return discard(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        std::string sql = "CREATE TABLE " + schemaId(table) + " (seq INTEGER PRIMARY KEY";
        for (const auto& f : fields)
            sql += ", " + schemaId(f) + " TEXT";
        sql += ")";
        if (sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return discard(sqlite3_errmsg(raw));
        if (sqlite3_close(db.release()) != SQLITE_OK)
            return discard("cannot close the new file");
    }
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, hostFile.c_str(), RENAME_NOREPLACE) != 0) {
        int e = errno;
        if (e == EEXIST)
            return discard("the file exists");
        if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
            return discard(errnoText(e));
        // A file system without RENAME_NOREPLACE: a hard link never replaces.
        if (link(temp.c_str(), hostFile.c_str()) != 0)
            return discard(errno == EEXIST ? "the file exists" : errnoText(errno));
        // Both names now mean one file; dropping the temporary one brings the link count back to
        // 1, so checkFile will not report the table as linked.
        unlink(temp.c_str());
    }
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // Flushing the directory helps the new name survive a power cut. The table is in place
        // already, so a failure here is not reported.
        fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace trovix
