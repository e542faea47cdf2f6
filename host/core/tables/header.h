// The first 100 bytes of an SQLite file, read without SQLite: what they
// say, and whether they can be one of our tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trovix {

constexpr std::size_t kSqliteHeaderSize = 100;

// The bytes begin as every SQLite 3 file does.
bool hasSqliteMagic(std::string_view bytes);

struct SqliteHeader {
    std::uint32_t pageSize = 0;  // in bytes, as stored (1 stands for 65536)
    std::uint32_t pages = 0;     // the page count as stored
    // The count was written with the change counter beside it, so it holds.
    bool pagesValid = false;
    // The file format's write and read versions: 1 and 1 with a rollback
    // journal, 2 and 2 in write-ahead log mode.
    unsigned writeVersion = 0, readVersion = 0;

    bool rollbackJournal() const { return writeVersion == 1 && readVersion == 1; }
    bool writeAheadLog() const { return writeVersion == 2 && readVersion == 2; }
    // A power of two from 512 to 65536.
    bool pageSizeValid() const;
    // The size the file has at least when pagesValid.
    std::uint64_t size() const { return std::uint64_t{pages} * pageSize; }
};

// Nothing unless `bytes` holds a whole header beginning with the magic.
std::optional<SqliteHeader> readSqliteHeader(std::string_view bytes);

// Why a regular file of `fileSize` bytes that begins with `first` (up to
// its first kSqliteHeaderSize bytes) cannot be one of our tables; nothing
// when it can. `hotJournal`: a journal left by a writer that died lies
// beside it, which explains a file shorter than its header says, as SQLite
// rolls it back at the next open.
std::optional<std::string> tableHeaderProblem(std::string_view first, std::uint64_t fileSize,
                                              bool hotJournal);

}  // namespace trovix
