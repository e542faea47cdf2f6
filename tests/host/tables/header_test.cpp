// What an SQLite header says, and which headers can be one of our tables.
#include "host/core/tables/header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace trovix {
namespace {

// A sound header: 4096-byte pages, 3 of them, the count written with the
// change counter, rollback journal.
std::string header(const std::function<void(unsigned char*)>& change = {}) {
    unsigned char h[kSqliteHeaderSize] = {};
    std::memcpy(h, "SQLite format 3", 16);
    h[16] = 0x10;  // page size 4096, big-endian
    h[17] = 0x00;
    h[18] = h[19] = 1;
    h[24 + 3] = h[92 + 3] = 9;  // change counter and the version valid for
    h[28 + 3] = 3;              // pages
    if (change)
        change(h);
    return std::string(reinterpret_cast<const char*>(h), sizeof h);
}

TEST(SqliteHeader, ReadsPageSizeCountAndMode) {
    const auto h = readSqliteHeader(header([](unsigned char* b) {
        b[16] = 0;
        b[17] = 1;  // 65536
        b[18] = b[19] = 2;
        b[28] = 0x01;  // 0x01000003 pages
    }));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->pageSize, 65536u);
    EXPECT_EQ(h->pages, 0x01000003u);
    EXPECT_TRUE(h->pagesValid);
    EXPECT_TRUE(h->writeAheadLog());
    EXPECT_FALSE(h->rollbackJournal());
    EXPECT_EQ(h->size(), std::uint64_t{0x01000003} * 65536);
    EXPECT_FALSE(readSqliteHeader(header().substr(0, 99)));
    EXPECT_TRUE(hasSqliteMagic(header().substr(0, 16)));
    EXPECT_FALSE(hasSqliteMagic("SQLite format 3"));  // its NUL is part of it
}

TEST(TableHeaderProblem, TellsEachHeaderThatCannotBeATable) {
    constexpr std::uint64_t kWhole = 3 * 4096;
    struct Case {
        const char* what;
        std::string first;
        std::uint64_t size;
        bool hotJournal;
        std::optional<std::string> problem;
    };
    const char* notDb = "file is not a database";
    const Case cases[] = {
        {"sound", header(), kWhole, false, std::nullopt},
        {"longer than its pages", header(), kWhole + 1, false, std::nullopt},
        {"empty", "", 0, false, "empty file, not a Trovix table"},
        {"header cut short", header().substr(0, 60), 60, false, notDb},
        {"other magic", header([](unsigned char* b) { b[0] = 's'; }), kWhole, false, notDb},
        {"write-ahead log", header([](unsigned char* b) { b[18] = b[19] = 2; }), kWhole, false,
         "not a Trovix table (write-ahead log mode)"},
        {"versions apart", header([](unsigned char* b) { b[19] = 2; }), kWhole, false, notDb},
        {"page size 65536", header([](unsigned char* b) { b[16] = 0, b[17] = 1; }), 3 * 65536,
         false, std::nullopt},
        {"page size 256", header([](unsigned char* b) { b[16] = 1, b[17] = 0; }), kWhole, false,
         notDb},
        {"page size 3000", header([](unsigned char* b) { b[16] = 0x0B, b[17] = 0xB8; }), kWhole,
         false, notDb},
        {"truncated", header(), kWhole - 1, false, "file is truncated"},
        // A dead writer's journal explains it; SQLite rolls it back.
        {"truncated beside a hot journal", header(), kWhole - 1, true, std::nullopt},
        // A count not written with the change counter says nothing.
        {"truncated, stale count", header([](unsigned char* b) { b[92 + 3] = 8; }), kWhole - 1,
         false, std::nullopt},
        {"no pages counted", header([](unsigned char* b) { b[28 + 3] = 0; }), 4096, false,
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tableHeaderProblem(c.first, c.size, c.hotJournal), c.problem) << c.what;
}

}  // namespace
}  // namespace trovix
