// Table files made to harm whoever reads them: views of huge cells, views
// that never yield a row or never end, huge dBASE fields, files that change
// or shrink while they are read, a WAL file without its index. Each is read
// bounded, stoppable, and without a file made beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "tests/host/documents/table_document_support.h"
#include "tests/support/dbase_fixture.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/in_child.h"
#include "tests/support/sql_file.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kNeverYields =
    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c WHERE i < 0";

std::unique_ptr<TableDocument> openWith(const std::string& path, const ReadLimits& limits) {
    auto doc = openTableDocument(path, "C:\\T", limits);
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().message());
    return doc.ok() ? std::move(doc).value() : nullptr;
}

// Runs `call` on a thread of its own, raises `stop` once it has begun, and
// waits a bounded time for it to end: a call the signal cannot end fails
// the test (the statement time is long, so nothing else would end it).
template <class Call>
bool endsWhenStopped(StopSignal& stop, Call call) {
    std::promise<void> begun, ended;
    auto done = ended.get_future();
    std::thread worker([&] {
        begun.set_value();
        call();
        ended.set_value();
    });
    begun.get_future().wait();
    stop.raise();
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    worker.join();
    stop.clear();
    return inTime;
}

// Runs `call` on a thread of its own and waits a bounded time for it to
// end by itself; past that, `stop` ends it.
template <class Call>
bool endsAlone(StopSignal& stop, Call call) {
    auto done = std::async(std::launch::async, call);
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    stop.raise();
    done.wait();
    stop.clear();
    return inTime;
}

ReadLimits patient() {
    ReadLimits limits;
    limits.statementTime = std::chrono::seconds(30);
    limits.countTime = std::chrono::hours(1);
    return limits;
}

// Cells of any size are read cut at the bound, with their whole length,
// whether a view computes them or a table or a dBASE field holds them;
// the text kept is the value's beginning.
TEST(HostileTables, CellsOfAnySizeAreReadCutWithTheirWholeLength) {
    TempDir dir;
    execute(dir / "big.db",
            "CREATE VIEW huge AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
            "WHERE i < 3) SELECT i, printf('%.*c', 40000000, 'x') AS cell FROM c;"
            "CREATE TABLE wide (i INTEGER, cell TEXT);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3) "
            "INSERT INTO wide SELECT i, printf('%.*c', 2000000, 'x') FROM c;"
            "CREATE TABLE blobs (i INTEGER, cell BLOB);"
            "INSERT INTO blobs VALUES (1, zeroblob(3000000)), (2, x'00'), (3, NULL);");
    DbfLayout layout;
    layout.version = 0xF5;  // FoxPro: character fields up to 65,535 bytes
    layout.fields = {{"I", 'N', 2}, {"CELL", 'C', 65000}};
    for (const char* i : {"1", "2", "3"})
        layout.records.push_back({i, std::string(65000, 'x')});
    dir.write("WIDE.DBF", dbfBytes(layout));

    struct Case {
        const char* what;
        std::string file;
        std::size_t table, cellBytes;
        std::vector<std::uint64_t> whole;  // of each row's cell, 0 if not cut
        std::vector<std::string> shown;    // instead of x's
    };
    const std::vector<Case> cases = {
        {"a view of 40 MB cells", dir / "big.db", 2, 64 * 1024, {40000000, 40000000, 40000000}, {}},
        {"a table of 2 MB cells", dir / "big.db", 0, 64 * 1024, {2000000, 2000000, 2000000}, {}},
        {"blobs", dir / "big.db", 1, 64 * 1024, {0, 0, 0}, {"(3000000 bytes)", "(1 bytes)", ""}},
        {"a dBASE field of 65,000 bytes", dir / "WIDE.DBF", 0, 1000, {65000, 65000, 65000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadLimits limits;
        limits.cellBytes = c.cellBytes;
        auto doc = openWith(c.file, limits);
        ASSERT_TRUE(doc);
        auto grid = doc->open(c.table);
        ASSERT_TRUE(grid.ok()) << grid.error().message();
        auto block = grid.value()->read(0, 128, SIZE_MAX);
        ASSERT_TRUE(block.ok()) << block.error().message();
        ASSERT_EQ(block->rows.size(), 3u);
        std::vector<std::uint64_t> whole(3, 0);
        for (const CutCell& cut : block->cuts) {
            EXPECT_EQ(cut.column, 1u);
            whole.at(cut.row) = cut.bytes;
        }
        EXPECT_EQ(whole, c.whole);
        for (std::size_t r = 0; r < 3; ++r) {
            const std::string& cell = block->rows[r][1];
            EXPECT_LE(cell.size(), c.cellBytes);
            if (c.shown.empty())
                EXPECT_EQ(cell, std::string(c.cellBytes, 'x')) << "row " << r;
            else
                EXPECT_EQ(cell, c.shown[r]);
        }
    }
}

// In a process that is a table view alone, SQLite's memory is bounded: a
// view whose values need more fails to open or read, and says so, rather
// than the process growing.
TEST(HostileTables, AProcessOfTheTableViewsOwnBoundsSqlitesMemory) {
    TempDir dir;
    const std::string file = dir / "huge.db";
    execute(file,
            "CREATE VIEW huge AS SELECT replace(hex(zeroblob(20000000)), '0', 'x') AS cell;");
    const std::string reason = inChild([&] {
        ReadLimits limits;
        limits.sqliteHeap = 32ll << 20;
        limitSqliteMemory(limits);
        auto doc = openTableDocument(file, "C:\\HUGE.DB", limits);
        if (!doc)
            return doc.error().message();
        auto grid = doc.value()->open(0);
        if (!grid)
            return grid.error().message();
        auto block = grid.value()->read(0, 1, SIZE_MAX);
        return block ? std::string("read whole") : block.error().reason;
    });
    EXPECT_THAT(reason, HasSubstr("it needs more memory than the table view may take (32 MB)"));
}

// A block holds no more than its bytes' worth of rows (one at least), from
// the row asked for; the blocks after it give the rest in order, whatever
// way the table is read.
TEST(HostileTables, ABlockHoldsItsBytesWorthOfRows) {
    TempDir dir;
    const std::string file = dir / "rows.db";
    execute(file,
            "CREATE TABLE t (n INTEGER, pad TEXT);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300) "
            "INSERT INTO t SELECT i, printf('%.*c', 10000, 'x') FROM c;"
            "CREATE TABLE k (n INTEGER PRIMARY KEY, pad TEXT) WITHOUT ROWID;"
            "INSERT INTO k SELECT * FROM t;"
            "CREATE VIEW v AS SELECT * FROM t;");
    DbfLayout layout;
    layout.version = 0xF5;
    layout.fields = {{"N", 'N', 4}, {"PAD", 'C', 10000}};
    for (int i = 1; i <= 300; ++i)
        layout.records.push_back({std::to_string(i), std::string(10000, 'x')});
    dir.write("ROWS.DBF", dbfBytes(layout));
    struct Case {
        std::string file;
        std::size_t table;
    };
    for (const Case& c : {Case{file, 0}, Case{file, 1}, Case{file, 2}, Case{dir / "ROWS.DBF", 0}}) {
        auto doc = openDocument(c.file);
        ASSERT_TRUE(doc);
        SCOPED_TRACE(doc->tableNames()[c.table]);
        auto grid = doc->open(c.table);
        ASSERT_TRUE(grid.ok());
        settle(*grid.value());
        std::vector<std::string> seen;
        for (std::size_t first = 0; first < 300;) {
            auto block = grid.value()->read(first, 128, 100000);
            ASSERT_TRUE(block.ok()) << block.error().message();
            ASSERT_EQ(block->first, first);
            ASSERT_FALSE(block->rows.empty());
            EXPECT_LE(block->rows.size(), 10u);
            EXPECT_LT(block->bytes, 100000u + 10010u);
            for (const GridRow& row : block->rows)
                seen.push_back(row[0]);
            first += block->rows.size();
        }
        ASSERT_EQ(seen.size(), 300u);
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], std::to_string(i + 1));
    }
}

// A view that never yields a row opens at once, with no rows yet; reading
// or counting it goes on until the stop signal ends it, and counting then
// goes on where it was.
TEST(HostileTables, AViewThatNeverYieldsOpensAtOnceAndStopsWhenAsked) {
    TempDir dir;
    const std::string file = dir / "never.db";
    execute(file, std::string("CREATE VIEW never AS ") + kNeverYields + ";");
    auto doc = openWith(file, patient());
    ASSERT_TRUE(doc);
    StopSignal stop;
    doc->watch(&stop);
    Result<std::unique_ptr<Grid>> grid = Error{};
    ASSERT_TRUE(endsAlone(stop, [&] { grid = doc->open(0); }))
        << "the first rows are looked for a moment only";
    ASSERT_TRUE(grid.ok()) << grid.error().message();
    Grid& g = *grid.value();
    EXPECT_EQ(g.rowCount(), 0u);
    EXPECT_FALSE(g.counted());

    Result<GridBlock> block = Error{};
    EXPECT_TRUE(endsWhenStopped(stop, [&] { block = g.read(0, 128, SIZE_MAX); }));
    ASSERT_TRUE(block.ok()) << "no row to read yet: the count is 0";
    EXPECT_TRUE(endsWhenStopped(stop, [&] { g.countMore(); }));
    EXPECT_FALSE(g.counted()) << "a stop is no end of counting";
    EXPECT_TRUE(g.notes().empty());
    EXPECT_TRUE(endsWhenStopped(stop, [&] { g.countMore(); }));
    EXPECT_FALSE(g.counted());
}

// An endless view counts for the count time after counting began, however
// the slices fall, then keeps the rows found and says so; a jump far into
// it, and a sort of it, end when asked.
TEST(HostileTables, AnEndlessViewCountsForItsTimeAndAJumpOrSortStopsWhenAsked) {
    TempDir dir;
    const std::string file = dir / "endless.db";
    // Each row costs a moment to compute (not to count): a jump that walks
    // the rows before its block takes long.
    execute(file,
            "CREATE VIEW endless AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
            "c) SELECT i, (WITH RECURSIVE d(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM d WHERE "
            "j < 20000 + i - i) SELECT count(*) FROM d) AS cost FROM c;");
    auto now = ReadLimits::Clock::now();
    ReadLimits limits = patient();
    limits.countTime = std::chrono::seconds(20);
    limits.clock = [&now] { return now; };
    auto doc = openWith(file, limits);
    ASSERT_TRUE(doc);
    StopSignal stop;
    doc->watch(&stop);
    auto grid = doc->open(0);
    ASSERT_TRUE(grid.ok());
    Grid& g = *grid.value();
    g.countMore();
    const std::size_t found = g.rowCount();
    EXPECT_GT(found, 0u);
    EXPECT_FALSE(g.counted());
    now += std::chrono::seconds(19);  // idle between slices: counting's time runs on
    g.countMore();
    EXPECT_FALSE(g.counted());
    now += std::chrono::seconds(2);
    g.countMore();
    ASSERT_TRUE(g.counted());
    EXPECT_THAT(g.notes(), ElementsAre("counting stopped after 20 s"));
    const std::size_t kept = g.rowCount();
    EXPECT_GT(kept, found);

    Result<GridBlock> far = Error{};
    EXPECT_TRUE(endsWhenStopped(stop, [&] { far = g.read(kept - 1, 128, SIZE_MAX); }));
    EXPECT_FALSE(far.ok());
    EXPECT_EQ(g.rowCount(), kept);

    ASSERT_TRUE(g.sortBy(0, true).ok());
    Result<GridBlock> sorted = Error{};
    EXPECT_TRUE(endsWhenStopped(stop, [&] { sorted = g.read(0, 128, SIZE_MAX); }));
    ASSERT_FALSE(sorted.ok());
    EXPECT_EQ(sorted.error().reason, "stopped");
}

// A sort SQLite cannot make as it reads (here: longer than a statement
// may take) goes back to the table's own order, and says why.
TEST(HostileTables, ASortSqliteCannotMakeFallsBackToTheTablesOrder) {
    TempDir dir;
    const std::string file = dir / "endless.db";
    execute(file,
            "CREATE VIEW endless AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
            "c) SELECT i FROM c;");
    ReadLimits limits;
    limits.statementTime = std::chrono::milliseconds(300);
    auto doc = openWith(file, limits);
    ASSERT_TRUE(doc);
    auto grid = doc->open(0);
    ASSERT_TRUE(grid.ok());
    Grid& g = *grid.value();
    ASSERT_TRUE(g.sortBy(0, true).ok());
    EXPECT_EQ(g.sortColumn(), 0);
    auto sorted = g.read(0, 4, SIZE_MAX);
    ASSERT_FALSE(sorted.ok());
    EXPECT_EQ(sorted.error().op, "Cannot sort table");
    EXPECT_THAT(sorted.error().reason, HasSubstr("the longest a statement may take"));
    EXPECT_EQ(g.sortColumn(), -1);
    auto rows = g.read(0, 4, SIZE_MAX);
    ASSERT_TRUE(rows.ok()) << rows.error().message();
    EXPECT_THAT(columnOf(rows->rows, 0), ElementsAre("1", "2", "3", "4"));
}

// A WAL file whose -wal is there without its -shm (copied, or its writer
// gone) is read with the rows the -wal holds, and no file appears or
// changes beside it; nor while a writer keeps it open.
TEST(HostileTables, AWalFileIsReadWithoutAFileMadeBesideIt) {
    TempDir dir;
    const std::string file = dir / "wal.db";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('in the file');"
                           "PRAGMA wal_checkpoint; INSERT INTO t VALUES ('in the wal');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto rowsOf = [&] {
        auto grid = openGrid(file);
        return grid ? columnOf(allRows(*grid), 0) : std::vector<std::string>{"no grid"};
    };
    {
        SCOPED_TRACE("a writer at work");
        const FileSnapshot before = snapshot(file), wal = snapshot(file + "-wal");
        EXPECT_THAT(rowsOf(), ElementsAre("in the file", "in the wal"));
        EXPECT_EQ(changes(before, snapshot(file)), "");
        EXPECT_EQ(changes(wal, snapshot(file + "-wal")), "");
        EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES ('later')", nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << "the writer goes on";
    }
    sqlite3_close(writer);
    ASSERT_EQ(::access((file + "-wal").c_str(), F_OK), 0) << "the -wal went with its writer";
    for (const bool shm : {true, false}) {
        SCOPED_TRACE(shm ? "its -shm left behind" : "no -shm");
        if (!shm) {
            ASSERT_EQ(::unlink((file + "-shm").c_str()), 0);
        }
        const FileSnapshot before = snapshot(file), wal = snapshot(file + "-wal"),
                           index = snapshot(file + "-shm");
        EXPECT_THAT(rowsOf(), ElementsAre("in the file", "in the wal", "later"));
        EXPECT_EQ(changes(before, snapshot(file)), "");
        EXPECT_EQ(changes(wal, snapshot(file + "-wal")), "");
        EXPECT_EQ(changes(index, snapshot(file + "-shm")), "");
    }
}

// A file read without SQLite's locks (a WAL file without its -wal, read as
// unchanging; one with a -wal and no -shm) says so once another program
// changes it, rather than mixing pages from before and after; opened
// again, it reads as it is now.
TEST(HostileTables, AFileReadWithoutLocksSaysSoWhenItChanges) {
    for (const bool withWal : {false, true}) {
        SCOPED_TRACE(withWal ? "a -wal without its -shm" : "no -wal");
        TempDir dir;
        const std::string file = dir / "live.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, withWal ? 1 : 0, nullptr);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL; CREATE TABLE t (x INTEGER);"
                               "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                               "WHERE i < 1000) INSERT INTO t SELECT i FROM c;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        if (withWal) {
            ASSERT_EQ(::unlink((file + "-shm").c_str()), 0);
        }
        ASSERT_EQ(::access((file + "-wal").c_str(), F_OK) == 0, withWal);
        auto doc = openDocument(file);
        ASSERT_TRUE(doc);
        auto grid = doc->open(0);
        ASSERT_TRUE(grid.ok());
        auto before = grid.value()->read(0, 10, SIZE_MAX);
        ASSERT_TRUE(before.ok());
        EXPECT_EQ(before->rows.size(), 10u);

        execute(file, "DELETE FROM t WHERE x <= 500; INSERT INTO t VALUES (0);");
        auto after = grid.value()->read(10, 10, SIZE_MAX);
        ASSERT_FALSE(after.ok()) << "read on after a change";
        EXPECT_THAT(after.error().reason, HasSubstr("changed since it was opened"));
        grid.value()->countMore();
        EXPECT_TRUE(grid.value()->counted());

        auto again = doc->openAgain();
        ASSERT_TRUE(again.ok()) << again.error().message();
        auto fresh = again.value()->open(0);
        ASSERT_TRUE(fresh.ok());
        EXPECT_EQ(allRows(*fresh.value()).size(), 501u);
    }
}

// A dBASE file cut short while it is open says so where its rows are
// missing, rather than ending the table early.
TEST(HostileTables, ADbaseFileCutShortWhileOpenSaysSo) {
    TempDir dir;
    DbfLayout layout;
    layout.fields = {{"N", 'N', 7}, {"PAD", 'C', 40}};
    for (int i = 0; i < 60000; ++i)
        layout.records.push_back({std::to_string(i), ""});
    const std::string bytes = dbfBytes(layout);
    const std::string file = dir.write("CUT.DBF", bytes);
    auto grid = openGrid(file);
    ASSERT_TRUE(grid);
    auto head = grid->read(0, 128, SIZE_MAX);
    ASSERT_TRUE(head.ok());
    ASSERT_EQ(head->rows.size(), 128u);

    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
    auto tail = grid->read(50000, 128, SIZE_MAX);
    ASSERT_FALSE(tail.ok()) << "a block of " << tail->rows.size() << " rows";
    EXPECT_THAT(tail.error().reason, HasSubstr("cut short since it was opened"));
    EXPECT_THAT(tail.error().reason, HasSubstr("of its 60000 records"));
    settle(*grid);
    EXPECT_THAT(grid->notes(), ::testing::Contains(HasSubstr("cut short since it was opened")));
    EXPECT_LT(grid->rowCount(), 60000u);
}

}  // namespace
}  // namespace trovix::testing
