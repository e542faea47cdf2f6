// Telling an SQLite file from a dBASE file by its first bytes, and finding
// a dBASE file's memo and code page files beside it; and the bound on
// SQLite's memory in a process of the table view's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cerrno>

#include "host/core/base/syscalls.h"
#include "host/core/base/translate.h"
#include "host/core/documents/kinds.h"
#include "host/core/paths/host_names.h"
#include "host/core/tables/header.h"
#include "host/core/text/text.h"

namespace trovix {

namespace {

constexpr const char* kOpenOp = N_("Cannot open table");

// Opens a regular file to read; a FIFO or device is refused before a read
// could wait on it.
Result<FileHandle> openRegular(const std::string& path, const std::string& subject) {
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return Error{kOpenOp, subject, errnoText(errno)};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Error{kOpenOp, subject, errnoText(errno)};
    if (S_ISDIR(st.st_mode))
        return Error{kOpenOp, subject, _("a directory, not a table")};
    if (!S_ISREG(st.st_mode))
        return Error{kOpenOp, subject, _("not a regular file")};
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The regular file beside `path` named as its base name plus `ext`, found
// as the DOS view finds names; "" when there is none.
std::string sibling(const std::string& path, const std::string& ext) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string base = lastName(path);
    if (auto dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    const auto found = findIgnoringCase(dir, base + ext, [](const std::string& candidate) {
        struct stat st {};
        return ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    });
    return found ? dir + "/" + *found : "";
}

Result<std::unique_ptr<TableDocument>> openDbase(FileHandle fd, const std::string& first,
                                                 const detail::DocumentOrigin& origin) {
    const std::string& path = origin.hostPath;
    const std::string& subject = origin.subject;
    const auto version = static_cast<unsigned char>(first[0]);
    const bool fox =
        version == 0xF5 || version == 0xFB || version == 0x30 || version == 0x31 || version == 0x32;
    std::string memoPath = sibling(path, fox ? ".fpt" : ".dbt");
    FileHandle memo;
    if (!memoPath.empty()) {
        auto opened = openRegular(memoPath, subject);
        if (opened)
            memo = std::move(opened).value();
    }
    std::optional<std::string> cpg;
    if (const std::string cpgPath = sibling(path, ".cpg"); !cpgPath.empty()) {
        if (auto opened = openRegular(cpgPath, subject)) {
            char text[256];
            const ssize_t n = ::pread(opened->get(), text, sizeof text, 0);
            if (n > 0)
                cpg = std::string(text, static_cast<std::size_t>(n));
        }
    }
    const bool memoFound = memo.get() >= 0;
    auto file = DbaseFile::open(std::move(fd), std::move(memo), cpg, subject);
    if (!file)
        return file.error();
    std::string note;
    if (file.value()->hasMemoFields() && !file.value()->hasMemoFile())
        note = fill(memoFound ? _("memo file {1} unreadable") : _("memo file {1} missing"),
                    {memoFound ? lastName(memoPath) : std::string(fox ? ".FPT" : ".DBT")});
    std::string name = lastName(path);
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return detail::dbaseDocument(std::move(file).value(), name, note, origin);
}

}  // namespace

void limitSqliteMemory(const ReadLimits& limits) {
    const sqlite3_int64 heap = sqlite3_hard_heap_limit64(-1);
    if (limits.sqliteHeap > 0 && (heap == 0 || heap > limits.sqliteHeap))
        sqlite3_hard_heap_limit64(limits.sqliteHeap);
}

std::string viewName(const std::string& view) {
    // TRANSLATORS: {1} is the name of a view of an SQLite file.
    return fill(_("{1} (view)"), {view});
}

Result<std::unique_ptr<TableDocument>> openTableDocument(const std::string& hostPath,
                                                         const std::string& subject,
                                                         const ReadLimits& limits) {
    const detail::DocumentOrigin origin{hostPath, subject, limits};
    auto fd = openRegular(hostPath, subject);
    if (!fd)
        return fd.error();
    std::string first(100, '\0');
    const ssize_t n = ::pread(fd->get(), first.data(), first.size(), 0);
    if (n < 0)
        return Error{kOpenOp, subject, errnoText(errno)};
    first.resize(static_cast<std::size_t>(n));
    if (first.empty())
        return Error{kOpenOp, subject, _("an empty file, neither an SQLite nor a dBASE table")};
    if (hasSqliteMagic(first)) {
        const auto header = readSqliteHeader(first);
        if (!header)
            return Error{kOpenOp, subject,
                         _("not a readable SQLite file: its header is cut short")};
        const bool wal = header->writeAheadLog();
        // The size in the header holds when it was written with the change
        // counter beside it; a file shorter than that was cut short.
        struct stat st {};
        if (header->pagesValid && ::fstat(fd->get(), &st) == 0 &&
            header->size() > static_cast<std::uint64_t>(st.st_size))
            return Error{kOpenOp, subject,
                         fill(_("not a readable SQLite file: cut short, {1} of its {2} bytes"),
                              {std::to_string(st.st_size), std::to_string(header->size())})};
        return detail::sqliteDocument(origin, wal);
    }
    if (looksLikeDbase(first))
        return openDbase(std::move(fd).value(), first, origin);
    return Error{kOpenOp, subject, _("neither an SQLite nor a dBASE table")};
}

}  // namespace trovix
