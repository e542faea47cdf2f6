// The first 100 bytes of an SQLite file, read without SQLite.
#include "host/core/tables/header.h"

#include "host/core/base/byte_order.h"

namespace trovix {

namespace {

constexpr std::string_view kMagic("SQLite format 3\0", 16);

}  // namespace

bool hasSqliteMagic(std::string_view bytes) {
    return bytes.starts_with(kMagic);
}

bool SqliteHeader::pageSizeValid() const {
    return pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
}

std::optional<SqliteHeader> readSqliteHeader(std::string_view bytes) {
    if (bytes.size() < kSqliteHeaderSize || !hasSqliteMagic(bytes))
        return std::nullopt;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    SqliteHeader out;
    out.pageSize = be16(h + 16);
    if (out.pageSize == 1)
        out.pageSize = 65536;
    out.writeVersion = h[18];
    out.readVersion = h[19];
    out.pages = be32(h + 28);
    out.pagesValid = out.pages != 0 && be32(h + 24) == be32(h + 92);
    return out;
}

std::optional<std::string> tableHeaderProblem(std::string_view first, std::uint64_t fileSize,
                                              bool hotJournal) {
    // SQLite would take an empty file for a new database and write to it.
    if (fileSize == 0)
        return "empty file, not a Trovix table";
    const auto header = readSqliteHeader(first);
    if (!header)
        return "file is not a database";
    // Reading it would put -wal and -shm files beside it.
    if (header->writeAheadLog())
        return "not a Trovix table (write-ahead log mode)";
    if (!header->rollbackJournal() || !header->pageSizeValid())
        return "file is not a database";
    if (header->pagesValid && !hotJournal && header->size() > fileSize)
        return "file is truncated";
    return std::nullopt;
}

}  // namespace trovix
