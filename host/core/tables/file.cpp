// Table files before SQLite sees them: the read-only check, the file a table
// name stands for, and creating a new table without touching any other file.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/core/paths/dospath.h"
#include "host/core/system/host.h"
#include "host/core/tables/internal.h"
#include "host/core/tables/tcursor.h"
#include "host/core/text/text.h"

namespace trovix {

using namespace detail;

namespace {

constexpr const char* kCreateOp = "Cannot create table";

// Plain names stay bare in CREATE TABLE, so the schema reads as typed by hand.
std::string schemaId(std::string_view name) {
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) {
        bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        plain = plain && word;
    }
    if (plain && sqlite3_keyword_check(name.data(), static_cast<int>(name.size())))
        plain = false;
    return plain ? std::string(name) : quoteId(name);
}

std::string errnoText(int e) {
    if (e == ENOENT)
        return "no such file";
    if (e == ELOOP)
        return "is a symbolic link";
    std::string text = std::strerror(e);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

}  // namespace

namespace {

std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

namespace detail {

std::string tableNameOf(const std::string& path) {
    std::string base = baseName(path);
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
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        out.problem = errnoText(errno);
        return out;
    }
    unsigned char h[100];
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ssize_t got = regular ? pread(fd, h, sizeof h, 0) : 0;
    ::close(fd);
    out.id = {st.st_dev, st.st_ino};
    out.writeProtected = (st.st_mode & 0222) == 0;
    out.linked = st.st_nlink > 1;
    if (!regular) {
        out.problem = "not a regular file";
    } else if (st.st_size == 0) {
        // SQLite would take an empty file for a new database and write to it.
        out.problem = "empty file, not a Trovix table";
    } else if (got < static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) {
        out.problem = "file is not a database";
    } else if (h[18] == 2 && h[19] == 2) {
        // Reading it would put -wal and -shm files beside it.
        out.problem = "not a Trovix table (write-ahead log mode)";
    } else if (h[18] != 1 || h[19] != 1) {
        out.problem = "file is not a database";
    } else {
        std::uint32_t pageSize = (std::uint32_t{h[16]} << 8) | h[17];
        if (pageSize == 1)
            pageSize = 65536;
        std::uint32_t pages = be32(h + 28);
        bool countValid = pages != 0 && be32(h + 24) == be32(h + 92);
        struct stat journal;
        // A journal left by a writer that died explains a short file; SQLite
        // rolls it back on the next open.
        bool hotJournal = stat((path + "-journal").c_str(), &journal) == 0 && journal.st_size > 0;
        if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
            out.problem = "file is not a database";
        } else if (countValid && !hotJournal &&
                   std::uint64_t{pages} * pageSize > static_cast<std::uint64_t>(st.st_size)) {
            out.problem = "file is truncated";
        } else if (!hotJournal) {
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
    }
    return out;
}

}  // namespace detail

Result<std::string> tableFile(const Host& host, std::string_view name) {
    const std::string subject(name);
    auto close = name.size() > 1 && name[0] == ':' ? name.find(':', 1) : std::string_view::npos;
    if (close == std::string_view::npos || close == 1)
        return Error{kOpenOp, subject, "no alias; a table is named as :Alias:FILE.DB"};
    const std::string alias(name.substr(1, close - 1));
    std::string file(name.substr(close + 1));
    auto dir = host.aliasDir(alias);
    if (!dir)
        return Error{kOpenOp, subject, "the alias " + alias + " is not set"};
    if (file.empty() || file == "." || file == ".." ||
        file.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return Error{kOpenOp, subject, "not a table name"};
    if (file.find('.') == std::string::npos)
        file += ".db";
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
        if (equalsIgnoringCase(fields[i], "seq"))
            return failure("seq is the table order, not a field");
        for (std::size_t j = 0; j < i; ++j) {
            if (equalsIgnoringCase(fields[i], fields[j]))
                return failure("field " + fields[i] + " is named twice");
        }
    }
    const std::string base = baseName(hostFile);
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
        unlink(temp.c_str());
    }
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace trovix
