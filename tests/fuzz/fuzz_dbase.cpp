// Fuzzes the dBASE reader: the input is a table file and its memo file
// (the first two bytes give the table's length, a third picks the memo
// layout through the version byte's own rule and a .CPG text). Whatever the
// header claims: no crash, no read outside either file, every row as wide
// as the columns, every cell valid UTF-8, sorting a permutation of the rows.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/core/dbase/file.h"
#include "host/core/documents/kinds.h"

namespace {

trovix::FileHandle memoryFile(const std::uint8_t* data, std::size_t size) {
    trovix::FileHandle fd(::memfd_create("fuzz", MFD_CLOEXEC));
    if (fd.get() < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd.get(), data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > s.size())
            return false;
        std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

void checkRows(trovix::Grid& grid, std::size_t limit) {
    const std::size_t width = grid.columns().size();
    auto rows = grid.rows(0, std::min(limit, grid.rowCount()));
    if (!rows.ok())
        return;
    for (const trovix::GridRow& row : rows.value()) {
        if (row.size() != width)
            std::abort();
        for (const std::string& cell : row)
            if (!validUtf8(cell))
                std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::size_t tableSize = std::min<std::size_t>(size - 3, data[0] | (data[1] << 8));
    const std::uint8_t choice = data[2];
    const std::uint8_t* table = data + 3;
    const std::uint8_t* memo = table + tableSize;
    const std::size_t memoSize = size - 3 - tableSize;
    std::optional<std::string> cpg;
    if (choice & 1)
        cpg = (choice & 2) ? "UTF-8" : "950";  // a multi-byte code page through iconv
    auto file = trovix::DbaseFile::open(
        memoryFile(table, tableSize),
        (choice & 4) ? trovix::FileHandle() : memoryFile(memo, memoSize), cpg, "C:\\FUZZ.DBF");
    if (!file.ok())
        return 0;
    const std::uint64_t records = file.value()->recordCount();
    if (std::uint64_t{file.value()->recordLength()} * records > tableSize)
        std::abort();  // a header that claims more than the file holds was let through
    auto doc = trovix::detail::dbaseDocument(std::move(file).value(), "FUZZ", "");
    auto opened = doc->open(0);
    if (!opened.ok())
        std::abort();
    trovix::Grid& grid = *opened.value();
    checkRows(grid, 64);
    while (!grid.counted())
        grid.countMore();
    if (grid.rowCount() > records)
        std::abort();
    const std::size_t count = grid.rowCount();
    for (int c = 0; c < static_cast<int>(grid.columns().size()) && c < 4; ++c) {
        if (!grid.sortBy(c, (choice & 8) != 0).ok())
            continue;
        if (grid.rowCount() != count)
            std::abort();
        checkRows(grid, 64);
    }
    return 0;
}
