// Table documents by content: SQLite files with several tables and views,
// read in blocks and sorted, and files that are no table, refused with what
// they are not, untouched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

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

// The view is created between the two tables, so plain schema order would be items, cheap, orders.
// The expected list moves views behind all tables and keeps schema order within each group.
TEST(SqliteDocument, OffersEveryTableAndViewInSchemaOrderTablesFirst) {
    TempDir dir;
    const std::string file = dir / "shop.db";
    execute(file,
            "CREATE TABLE items (name TEXT, price REAL);"
            "CREATE VIEW cheap AS SELECT name FROM items WHERE price < 2;"
            "CREATE TABLE orders (item TEXT, qty INTEGER);"
            "INSERT INTO items VALUES ('tea', 1.5), ('cake', 3), ('bun', 0.8);"
            "INSERT INTO orders VALUES ('tea', 2);");
    auto doc = openDocument(file);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->kind(), "SQLite");
    EXPECT_THAT(doc->tableNames(), ElementsAre("items", "orders", "cheap (view)"));
    struct Case {
        std::size_t table;
        std::vector<std::string> first;
    };
    // The index given to open() is the position in tableNames(), so the view created second is
    // opened as 2. Its rows keep the table's order: tea at 1.5 and bun at 0.8 pass the filter,
    // cake at 3 does not.
    for (const Case& c :
         {Case{0, {"tea", "cake", "bun"}}, Case{1, {"tea"}}, Case{2, {"tea", "bun"}}}) {
        auto grid = doc->open(c.table);
        ASSERT_TRUE(grid.ok()) << grid.error().message();
        EXPECT_EQ(columnOf(allRows(*grid.value()), 0), c.first) << doc->tableNames()[c.table];
    }
    auto items = doc->open(0);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items.value()->columns().size(), 2u);
    // The type is the one declared in the schema; the kind is what the grid makes of it, here
    // Number for REAL.
    EXPECT_EQ(items.value()->columns()[1].type, "REAL");
    EXPECT_EQ(items.value()->columns()[1].kind, CellKind::Number);
}

TEST(SqliteDocument, ReadsRowsInSeqOrderElseRowidOrder) {
    TempDir dir;
    const std::string dirs = dir / "DIRS.DB";
    // The rows go in as B, C, A with seq 2, 3, 1. Rowid order would give them back as B, C, A; the
    // expected A, B, C follows seq.
    execute(dirs,
            "CREATE TABLE dirs (directory TEXT, seq INTEGER);"
            "INSERT INTO dirs VALUES ('C:\\B\\', 2), ('C:\\C\\', 3), ('C:\\A\\', 1);"
            "CREATE TABLE later (x TEXT);");
    auto doc = openDocument(dirs);
    ASSERT_TRUE(doc);
    EXPECT_THAT(doc->tableNames(), ElementsAre("dirs", "later"));
    auto grid = openGrid(dirs);
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->columns().size(), 2u);
    EXPECT_EQ(grid->columns()[0].name, "directory");
    EXPECT_EQ(grid->columns()[1].name, "seq");
    EXPECT_THAT(columnOf(allRows(*grid), 0), ElementsAre("C:\\A\\", "C:\\B\\", "C:\\C\\"));

    const std::string plain = dir / "plain.db";
    // Without a seq column the rows stay in the order they were inserted, not in the order of
    // their text, and NULL is shown as an empty cell.
    execute(plain, "CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('z'), ('a'), (NULL);");
    auto rows = openGrid(plain);
    ASSERT_TRUE(rows);
    EXPECT_THAT(columnOf(allRows(*rows), 0), ElementsAre("z", "a", ""));
}

// The file's name reaches SQLite as a URI: characters that mean something
// there are escaped, so the file opened is the one named.
TEST(SqliteDocument, OpensFilesWhoseNamesHoldUriCharacters) {
    TempDir dir;
    // In a URI a question mark starts the parameters, a hash sign starts the fragment and a
    // percent sign starts an escape. Unescaped, the first name would end before "?mode=rwc" and
    // name another file.
    for (const std::string name : {"50% off?mode=rwc#1.db", "ä ö&x=1.DB", "plain.db"}) {
        const std::string file = dir / name;
        // Each file holds its own name as its one row, so the row read back tells which file was
        // really opened.
        execute(file, "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('" + name + "');");
        const FileSnapshot before = snapshot(file);
        auto grid = openGrid(file);
        ASSERT_TRUE(grid) << name;
        EXPECT_THAT(columnOf(allRows(*grid), 0), ElementsAre(name));
        EXPECT_EQ(changes(before, snapshot(file)), "") << name;
    }
}

// Blocks asked for in any order, as a view scrolls and jumps, give the rows
// of the table in order.
TEST(SqliteDocument, BlocksInAnyOrderMatchTheTable) {
    TempDir dir;
    const std::string file = dir / "many.db";
    // Every seventh row goes: i = 7 gives n = 70, i = 14 gives 140. That removes 285 of 2000 and
    // leaves 1715, so a row's position can no longer be worked out from its rowid alone.
    execute(file,
            "CREATE TABLE t (n INTEGER);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
            "INSERT INTO t SELECT i * 10 FROM c;"
            "DELETE FROM t WHERE n % 70 = 0;");  // gaps in the rowids
    auto grid = openGrid(file);
    ASSERT_TRUE(grid);
    // Reading everything first settles the count, so the block reads below run against an exact
    // rowCount().
    const auto all = columnOf(allRows(*grid), 0);
    ASSERT_EQ(all.size(), grid->rowCount());
    // The offsets step forward, jump near the end, step back, repeat 0 and end on places that are
    // no multiple of 128. The block at 1700 reaches past the 1715 rows, so only 15 are expected.
    for (std::size_t first : {0, 128, 256, 1664, 1536, 512, 384, 1280, 0, 1700, 20}) {
        auto block = grid->rows(first, 128);
        ASSERT_TRUE(block.ok());
        const auto got = columnOf(block.value(), 0);
        const std::size_t end = std::min(all.size(), first + 128);
        EXPECT_EQ(got, std::vector<std::string>(all.begin() + static_cast<long>(first),
                                                all.begin() + static_cast<long>(end)))
            << "block at " << first;
    }
}

// A large table shows its first rows before it is counted: the count
// starts from the span of its rowids and settles to the rows there are.
TEST(SqliteDocument, ShowsTheFirstRowsBeforeCountingTheRest) {
    TempDir dir;
    const std::string file = dir / "big.db";
    // The rows get rowids 1 to 300000. The three deleted ones lie inside that range, so its ends
    // stay and the first estimate is still 300000, three more than the rows there are.
    execute(file,
            "CREATE TABLE t (n INTEGER);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300000) "
            "INSERT INTO t SELECT i FROM c;"
            "DELETE FROM t WHERE n IN (3, 150000, 299999);");
    auto grid = openGrid(file);
    ASSERT_TRUE(grid);
    EXPECT_FALSE(grid->counted());
    EXPECT_EQ(grid->rowCount(), 300000u);
    auto first = grid->rows(0, 4);
    ASSERT_TRUE(first.ok());
    EXPECT_THAT(columnOf(first.value(), 0), ElementsAre("1", "2", "4", "5"));
    settle(*grid);
    EXPECT_EQ(grid->rowCount(), 299997u);
    // Positions count from 0 over the rows that exist. Two rows are gone before 299998, which puts
    // it at position 299995; 299999 is gone too, so 300000 follows and the request for ten rows
    // gets two.
    auto last = grid->rows(299995, 10);
    ASSERT_TRUE(last.ok());
    EXPECT_THAT(columnOf(last.value(), 0), ElementsAre("299998", "300000"));
}

// Rows of views and of tables without rowids: the first are there before
// the count is known, and blocks asked for in any order, as a view scrolls
// and jumps, give the rows in the table's own order (a keyed table's is
// its key's, in the key's direction and collation).
TEST(SqliteDocument, ViewsAndKeyedTablesShowFirstRowsAtOnceAndBlocksInAnyOrder) {
    constexpr int kRows = 20000;
    const std::vector<std::string> names = {"cherry", "apple", "Banana", "date"};
    struct Row {
        std::string name;
        int n;
    };
    std::vector<Row> data;
    std::string values;
    // The factor 7919 and the modulus 100003 share no divisor and i stays below the modulus, so
    // every n is different and no row breaks a primary key. The names go round in the order
    // cherry, date, Banana, apple.
    for (int i = 0; i < kRows; ++i) {
        // Keys inserted out of order; a few names share many numbers.
        const Row r{names[static_cast<std::size_t>(i * 7 % 4)], (i * 7919) % 100003};
        values += std::string(values.empty() ? "" : ",") + "('" + r.name + "', " +
                  std::to_string(r.n) + ")";
        data.push_back(r);
    }
    // Stands in for SQLite's NOCASE collation, which folds ASCII letters only; the names are all
    // ASCII. Compared by bytes, Banana comes before apple because capitals sort first; folded, it
    // falls between apple and cherry.
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Builds an expected order from the same data without asking SQLite, as "name/n" texts that
    // can be compared with what the grid gives.
    auto sorted = [&](auto less) {
        std::vector<Row> rows = data;
        std::stable_sort(rows.begin(), rows.end(), less);
        std::vector<std::string> out;
        for (const Row& r : rows)
            out.push_back(r.name + "/" + std::to_string(r.n));
        return out;
    };
    const auto byNameThenN = sorted(
        [](const Row& a, const Row& b) { return std::tie(a.name, a.n) < std::tie(b.name, b.n); });
    const auto bothDown = sorted(
        [](const Row& a, const Row& b) { return std::tie(a.name, a.n) > std::tie(b.name, b.n); });
    const auto noCase = sorted([&](const Row& a, const Row& b) {
        return std::make_tuple(lower(a.name), a.n) < std::make_tuple(lower(b.name), b.n);
    });
    // The directions differ per column, name up and n down, so this order is neither of the plain
    // ones nor the reverse of one.
    const auto mixed = sorted(
        [](const Row& a, const Row& b) { return a.name != b.name ? a.name < b.name : a.n > b.n; });
    std::vector<std::string> filtered;  // the view: n odd, in the table's order
    for (const Row& r : data)
        if (r.n % 2)
            filtered.push_back(r.name + "/" + std::to_string(r.n));

    TempDir dir;
    const std::string file = dir / "keys.db";
    // The keyed tables are filled from base in its scrambled order, so rows read in key order show
    // that the key was followed and not the order of insertion. The view is created second but
    // listed last, as table 5.
    execute(
        file,
        "CREATE TABLE base (name TEXT, n INTEGER);"
        "INSERT INTO base VALUES " +
            values +
            ";"
            "CREATE VIEW odd AS SELECT name, n FROM base WHERE n % 2;"
            "CREATE TABLE up (name TEXT, n INTEGER, PRIMARY KEY (name, n)) WITHOUT ROWID;"
            "CREATE TABLE down (name TEXT, n INTEGER, PRIMARY KEY (name DESC, n DESC))"
            " WITHOUT ROWID;"
            "CREATE TABLE nocase (name TEXT, n INTEGER, PRIMARY KEY (name COLLATE NOCASE, n))"
            " WITHOUT ROWID;"
            "CREATE TABLE mixed (name TEXT, n INTEGER, PRIMARY KEY (name, n DESC)) WITHOUT ROWID;"
            "INSERT INTO up SELECT * FROM base; INSERT INTO down SELECT * FROM base;"
            "INSERT INTO nocase SELECT * FROM base; INSERT INTO mixed SELECT * FROM base;");
    auto doc = openDocument(file);
    ASSERT_TRUE(doc);
    ASSERT_THAT(doc->tableNames(),
                ElementsAre("base", "up", "down", "nocase", "mixed", "odd (view)"));
    // The rows are held by reference: the expected lists above outlive the loop, and no list of
    // thousands of texts is copied for a case.
    struct Case {
        std::size_t table;
        const std::vector<std::string>& rows;
    };
    for (const Case& c : {Case{5, filtered}, Case{1, byNameThenN}, Case{2, bothDown},
                          Case{3, noCase}, Case{4, mixed}}) {
        SCOPED_TRACE(doc->tableNames()[c.table]);
        auto opened = doc->open(c.table);
        ASSERT_TRUE(opened.ok()) << opened.error().message();
        Grid& grid = *opened.value();
        auto texts = [](const std::vector<GridRow>& rows) {
            std::vector<std::string> out;
            for (const GridRow& row : rows)
                out.push_back(row.at(0) + "/" + row.at(1));
            return out;
        };
        // The end is cut at the last row, as a grid's block is. The start must not lie past the
        // end of the list; the largest one used below is the last row itself.
        auto expected = [&](std::size_t first, std::size_t count) {
            const std::size_t end = std::min(c.rows.size(), first + count);
            return std::vector<std::string>(c.rows.begin() + static_cast<long>(first),
                                            c.rows.begin() + static_cast<long>(end));
        };
        // Before counting ends, rowCount() is the number of rows found so far: enough to fill the
        // first screens, yet fewer than there are. An estimate above the true number would fail
        // here.
        EXPECT_FALSE(grid.counted());
        ASSERT_GE(grid.rowCount(), 1024u);
        EXPECT_LT(grid.rowCount(), c.rows.size());
        auto head = grid.rows(0, 128);
        ASSERT_TRUE(head.ok());
        EXPECT_EQ(texts(head.value()), expected(0, 128));
        settle(grid);
        // A note would mean that counting ended early, so the exact count checked next would be
        // worth nothing.
        EXPECT_TRUE(grid.notes().empty());
        ASSERT_EQ(grid.rowCount(), c.rows.size());
        const std::size_t last = c.rows.size() - 1;
        // The offsets try a walk in both directions. The block at last - 127 is the last full one
        // and last - 255 ends just before it; 4872 ends where 5000 began and 5128 starts where it
        // stopped; 205 follows 77; and last yields a single row.
        for (std::size_t first : {std::size_t(128), std::size_t(256), last - 127, last - 255,
                                  std::size_t(5000), std::size_t(4872), std::size_t(0), last,
                                  std::size_t(77), std::size_t(205), std::size_t(5128)}) {
            auto block = grid.rows(first, 128);
            ASSERT_TRUE(block.ok()) << block.error().message();
            EXPECT_EQ(texts(block.value()), expected(first, 128)) << "block at " << first;
        }
        // Sorted by number, ties in the table's own order.
        ASSERT_TRUE(grid.sortBy(1, false).ok());
        // The size check catches rows lost or doubled by the sort. The order is compared as
        // integers, since as text 10 would come before 9.
        auto sortedRows = grid.rows(0, grid.rowCount());
        ASSERT_TRUE(sortedRows.ok());
        ASSERT_EQ(sortedRows->size(), c.rows.size());
        EXPECT_TRUE(std::is_sorted(
            sortedRows->begin(), sortedRows->end(),
            [](const GridRow& a, const GridRow& b) { return std::stoi(a[1]) < std::stoi(b[1]); }));
    }
}

// A view without end opens with its first rows; counting it is cut into
// slices, so no call waits on the end.
TEST(SqliteDocument, AViewWithoutEndOpensWithItsFirstRows) {
    TempDir dir;
    const std::string file = dir / "endless.db";
    execute(file,
            "CREATE VIEW forever AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
            "c) SELECT i FROM c;");
    // Both opening and the first read must return although the view has no last row; a full count
    // on either path would never come back.
    auto grid = openGrid(file);
    ASSERT_TRUE(grid);
    EXPECT_FALSE(grid->counted());
    auto rows = grid->rows(0, 3);
    ASSERT_TRUE(rows.ok());
    EXPECT_THAT(columnOf(rows.value(), 0), ElementsAre("1", "2", "3"));
    // The rows known so far serve as the mark: one slice of counting has to find more, yet must
    // not claim to be done.
    const std::size_t before = grid->rowCount();
    grid->countMore();
    EXPECT_FALSE(grid->counted());
    EXPECT_GT(grid->rowCount(), before);
    // Reads from just past the rows known at opening. Row i stands at position i - 1, so position
    // `before` holds before + 1.
    auto later = grid->rows(before, 2);
    ASSERT_TRUE(later.ok());
    EXPECT_THAT(columnOf(later.value(), 0),
                ElementsAre(std::to_string(before + 1), std::to_string(before + 2)));
}

// Reading a view block after block keeps a statement open; once the
// reading rests, another program can write the file, and reading goes on.
TEST(SqliteDocument, AViewAtRestLeavesTheFileFreeForAWriter) {
    TempDir dir;
    const std::string file = dir / "shared.db";
    execute(file,
            "CREATE TABLE t (n INTEGER);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
            "INSERT INTO t SELECT i FROM c;"
            "CREATE VIEW v AS SELECT n FROM t;");
    // Table 1 is the view, listed after t.
    auto grid = openGrid(file, 1);
    ASSERT_TRUE(grid);
    settle(*grid);
    auto head = grid->rows(0, 128);
    ASSERT_TRUE(head.ok());
    // An open read statement keeps a shared lock, and with a rollback journal a writer cannot
    // commit while one is held. Without this call the insert below could fail as busy, since the
    // writer sets no waiting time.
    grid->rest();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES (0)", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    sqlite3_close(writer);
    // The new row 0 gets the highest rowid and lands at the end, so position 128 still holds 129.
    // Reading has to find its place again after the rest.
    auto next = grid->rows(128, 2);
    ASSERT_TRUE(next.ok());
    EXPECT_THAT(columnOf(next.value(), 0), ElementsAre("129", "130"));
}

TEST(SqliteDocument, SortsNumbersAsNumbersInTablesAndViews) {
    TempDir dir;
    const std::string file = dir / "n.db";
    // The column has TEXT affinity, so even the unquoted 100 is stored as text. Sorted as text, 10
    // and 100 would both come before 9.
    execute(file,
            "CREATE TABLE t (label TEXT, v TEXT);"
            "INSERT INTO t VALUES ('ten', '10'), ('nine', '9'), ('none', NULL), ('word', 'Apple'),"
            " ('hundred', 100), ('half', '0.5'), ('low', 'apple');"
            "CREATE VIEW w AS SELECT * FROM t;");
    auto doc = openDocument(file);
    ASSERT_TRUE(doc);
    for (std::size_t table : {0u, 1u}) {
        SCOPED_TRACE(doc->tableNames()[table]);
        auto grid = doc->open(table);
        ASSERT_TRUE(grid.ok());
        Grid& g = *grid.value();
        ASSERT_TRUE(g.sortBy(1, false).ok());
        const auto up = columnOf(allRows(g), 0);
        // Going up, the empty cell comes first, then the numbers by value, then words. Only the
        // first five rows are compared, which leaves the order of Apple and apple open.
        EXPECT_THAT(std::vector<std::string>(up.begin(), up.begin() + 5),
                    ElementsAre("none", "half", "nine", "ten", "hundred"));
        ASSERT_TRUE(g.sortBy(1, true).ok());
        const auto down = columnOf(allRows(g), 0);
        // Going down, the two words lead, so the comparison starts at the third row and the empty
        // cell ends up last.
        EXPECT_THAT(std::vector<std::string>(down.begin() + 2, down.end()),
                    ElementsAre("hundred", "ten", "nine", "half", "none"));
        // Column -1 takes the sort away and brings back the table's own order, in which ten was
        // inserted first.
        ASSERT_TRUE(g.sortBy(-1, false).ok());
        EXPECT_EQ(columnOf(allRows(g), 0).front(), "ten");
    }
}

// Numbers whose text order is not their order, by value up and down: in
// every way an SQLite table is read (by rowid, a keyed table, a view
// walked) and in dBASE character and numeric fields.
TEST(TableDocument, SortsNumbersByValueWhereTheirTextSaysOtherwise) {
    // By value these are 10, 1.9, nothing, 2000, -2 and 1.1. Comparing digit runs one by one would
    // go wrong twice: 1.10 would follow 1.9 because 10 is more than 9, and 2e3 would precede 10
    // because 2 is less.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"ten", "10"},    {"oneNine", "1.9"}, {"none", ""},
        {"twoE3", "2e3"}, {"minusTwo", "-2"}, {"oneTen", "1.10"}};
    const std::vector<std::string> up = {"none", "minusTwo", "oneTen", "oneNine", "ten", "twoE3"};
    const std::vector<std::string> down = {"twoE3", "ten", "oneNine", "oneTen", "minusTwo", "none"};
    TempDir dir;
    std::string values;
    // A missing value is NULL in SQLite, while in the dBASE file below it is a field of blanks.
    // Both are expected first going up and last going down.
    for (const auto& [label, value] : rows)
        values += std::string(values.empty() ? "" : ",") + "('" + label + "', " +
                  (value.empty() ? "NULL" : "'" + value + "'") + ")";
    const std::string file = dir / "n.db";
    execute(file, "CREATE TABLE t (label TEXT, v TEXT); INSERT INTO t VALUES " + values +
                      "; CREATE TABLE k (label TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID;"
                      "INSERT INTO k SELECT * FROM t; CREATE VIEW w AS SELECT * FROM t;");
    DbfLayout layout;
    layout.fields = {{"LABEL", 'C', 10}, {"TEXT", 'C', 6}, {"NUM", 'N', 6, 2}};
    // The numeric field is filled from the left with blanks to its width of 6. The subtraction is
    // unsigned, so a value longer than 6 characters would wrap; the longest here has 4.
    for (const auto& [label, value] : rows)
        layout.records.push_back({label, value, std::string(6 - value.size(), ' ') + value});
    const std::string dbf = dir.write("N.DBF", dbfBytes(layout));

    struct Case {
        const char* what;
        std::string file;
        std::size_t table;
        int column;
    };
    for (const Case& c : {Case{"SQLite table", file, 0, 1}, Case{"SQLite keyed table", file, 1, 1},
                          Case{"SQLite view", file, 2, 1}, Case{"dBASE character field", dbf, 0, 1},
                          Case{"dBASE numeric field", dbf, 0, 2}}) {
        SCOPED_TRACE(c.what);
        auto doc = openDocument(c.file);
        ASSERT_TRUE(doc);
        auto opened = doc->open(c.table);
        ASSERT_TRUE(opened.ok()) << opened.error().message();
        Grid& grid = *opened.value();
        // The same grid is sorted up and then down, so the second sort must replace the first. No
        // two values are equal, which makes one order the exact reverse of the other.
        ASSERT_TRUE(grid.sortBy(c.column, false).ok());
        EXPECT_EQ(columnOf(allRows(grid), 0), up);
        ASSERT_TRUE(grid.sortBy(c.column, true).ok());
        EXPECT_EQ(columnOf(allRows(grid), 0), down);
    }
}

// Opening and reading writes nothing: no journal, no WAL or shared-memory
// file, the bytes and times of the file as they were.
TEST(SqliteDocument, NeverWritesTheFileOrLeavesAJournal) {
    // The two modes fail differently: a rollback-journal file could gain a journal, while a WAL
    // file normally makes SQLite want a -wal and a -shm beside it even to read.
    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string file = dir / "files.db";
        execute(file, std::string("PRAGMA journal_mode=") + mode +
                          "; CREATE TABLE files (Files TEXT, seq INTEGER PRIMARY KEY);"
                          "INSERT INTO files VALUES ('A.TXT', 1), ('B.TXT', 2);");
        // Closing the last connection to a WAL file copies the log back and removes it. The file
        // is then still marked as WAL but has no log beside it, which is the state this test is
        // about.
        ASSERT_NE(::access((file + "-wal").c_str(), F_OK), 0);
        // With the write permission gone, opening must not depend on being able to write. The
        // snapshot comes after this, so the change of mode is not taken for one made by the
        // reader.
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        const FileSnapshot before = snapshot(file);
        {
            // The inner scope closes the grid before the last comparison, so anything written on
            // closing would show as well as anything written while it is open.
            auto grid = openGrid(file);
            ASSERT_TRUE(grid);
            EXPECT_THAT(columnOf(allRows(*grid), 0), ElementsAre("A.TXT", "B.TXT"));
            ASSERT_TRUE(grid->sortBy(0, true).ok());
            EXPECT_EQ(allRows(*grid).size(), 2u);
            EXPECT_EQ(changes(before, snapshot(file)), "") << "while open";
        }
        EXPECT_EQ(changes(before, snapshot(file)), "");
    }
}

// Nothing that is not a sound table opens; the message says what the file
// is not, and neither the file nor its directory changes.
TEST(TableDocument, RefusesFilesThatAreNoTablesSayingWhatTheyAreNot) {
    // The sizes in the messages follow from this layout: a record is one deletion flag byte plus
    // 10 and 4, so 15 bytes, and the header is 32 bytes, two field descriptors of 32 and an end
    // byte, so 97.
    DbfLayout layout;
    layout.fields = {{"NAME", 'C', 10}, {"N", 'N', 4}};
    layout.records = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    const std::string good = dbfBytes(layout);
    // Overwrites bytes in place and keeps the length, so each case breaks one header value and
    // leaves the rest sound.
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    TempDir sqliteDir;
    const std::string real = sqliteDir / "real.db";
    // The blob of 20000 bytes does not fit one page, so the file spans several and a cut at 3000
    // bytes loses pages that its header counts.
    execute(real, "CREATE TABLE t (x); INSERT INTO t VALUES (randomblob(20000));");
    const std::string sqlite = readFile(real);

    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // In the dBASE header the record count is at byte 4, the header length at 8 and the record
    // length at 10. The first field descriptor starts at 32 with its width 16 bytes in, and a
    // carriage return at 32 ends the field list before it begins. For SQLite the magic takes 16
    // bytes and the whole header 100.
    const std::vector<Case> cases = {
        {"text", "just some words, no table at all\n", "neither an SQLite nor a dBASE table"},
        {"empty", "", "an empty file, neither an SQLite nor a dBASE table"},
        {"dBASE version byte alone", std::string("\x03", 1), "neither an SQLite nor a dBASE table"},
        {"truncated dBASE records", good.substr(0, good.size() - 12),
         "not a sound dBASE table: its header claims 3 records of 15 bytes, more than the file "
         "holds"},
        {"a record count that lies", patched(4, le32(0x7FFFFFF0)),
         "its header claims 2147483632 records"},
        {"a header longer than the file", patched(8, std::string("\xFF\xFF", 2)),
         "its header is 65535 bytes long"},
        {"records of no length", patched(10, std::string("\0\0", 2)),
         "its records are 0 bytes long"},
        {"fields wider than the records", patched(10, std::string("\x05\0", 2)),
         "its fields are wider than its 5-byte records"},
        {"a field of no width", patched(32 + 16, std::string("\0", 1)), "is 0 bytes wide"},
        {"no fields", patched(32, "\r"), "its header holds no fields"},
        {"truncated header", good.substr(0, 40), "its header is 97 bytes long, the file 40"},
        {"SQLite cut short", sqlite.substr(0, 3000), "not a readable SQLite file: cut short, 3000"},
        {"SQLite header alone", sqlite.substr(0, 100), "not a readable SQLite file: cut short"},
        {"SQLite magic alone", sqlite.substr(0, 16),
         "not a readable SQLite file: its header is cut short"},
        {"SQLite with a garbled schema page",
         sqlite.substr(0, 100) + std::string(sqlite.size() - 100, 'x'),
         "not a readable SQLite file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Every case gets the same .DBF name, the SQLite ones too, so the reason given has to come
        // from the content and not from the extension.
        const std::string file = dir.write("BROKEN.DBF", c.bytes);
        dir.write("BROKEN.DBT", "memo");
        const FileSnapshot before = snapshot(file);
        auto doc = openTableDocument(file, "C:\\BROKEN.DBF");
        ASSERT_FALSE(doc.ok()) << "opened";
        // The subject is the name passed as second argument, so the user sees the path they know
        // and not the one on the host.
        EXPECT_EQ(doc.error().op, "Cannot open table");
        EXPECT_EQ(doc.error().subject, "C:\\BROKEN.DBF");
        EXPECT_THAT(doc.error().reason, HasSubstr(c.reason));
        EXPECT_EQ(changes(before, snapshot(file)), "");
    }
}

// A file another connection holds locked for writing is busy, not broken;
// once the lock is gone the same file opens.
TEST(TableDocument, AFileLockedByAWriterIsBusyNotBroken) {
    TempDir dir;
    const std::string file = dir / "BUSY.DB";
    execute(file, "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('a');");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    // An exclusive transaction on a file with a rollback journal keeps readers out as well as
    // writers, so the attempt below meets a lock even though nothing has been changed.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto doc = openTableDocument(file, "C:\\BUSY.DB");
    ASSERT_FALSE(doc.ok());
    EXPECT_EQ(doc.error().reason, "another program keeps it locked; try again");
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_TRUE(openTableDocument(file, "C:\\BUSY.DB").ok());
}

// A writer that died in the middle of a change leaves a journal that only a
// writer may roll back: the view reads neither file nor changes either.
TEST(TableDocument, AFileWithAJournalToRollBackIsLeftAlone) {
    TempDir dir;
    const std::string file = dir / "HOT.DB";
    execute(file,
            "CREATE TABLE t (x INTEGER);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000) "
            "INSERT INTO t SELECT i FROM c;");
    // The change runs in a child process because it has to die halfway. With a cache of 5 pages,
    // updating 20000 rows forces SQLite to write changed pages to the file before any commit, and
    // it saves the old ones in the journal first. _exit skips closing the connection, which would
    // have rolled the change back and removed the journal.
    const std::string died = inChild([&] {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA cache_size = 5; BEGIN; UPDATE t SET x = x + 1;", nullptr, nullptr,
                     nullptr);
        _exit(0);  // in the middle of the change, its pages partly written
        return std::string();
    });
    ASSERT_EQ(died, "");
    ASSERT_EQ(::access((file + "-journal").c_str(), F_OK), 0) << "no journal to roll back";
    // Both files are recorded, since a rollback would alter both: the old pages go back into the
    // table file and the journal is then deleted.
    const FileSnapshot before = snapshot(file), journal = snapshot(file + "-journal");
    auto doc = openTableDocument(file, "C:\\HOT.DB");
    ASSERT_FALSE(doc.ok());
    EXPECT_THAT(doc.error().reason, HasSubstr("a change to it was cut short"));
    EXPECT_EQ(changes(before, snapshot(file)), "");
    EXPECT_EQ(changes(journal, snapshot(file + "-journal")), "");
}

TEST(TableDocument, RefusesWhatIsNoRegularFile) {
    TempDir dir;
    dir.mkdir("SUB.DB");
    // Opening a pipe for reading normally waits until someone writes to it. Nobody does here, so a
    // reader that opened it without care would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "PIPE.DBF").c_str(), 0600), 0);
    struct Case {
        std::string name, reason;
    };
    for (const Case& c :
         {Case{"SUB.DB", "a directory, not a table"}, Case{"PIPE.DBF", "not a regular file"},
          Case{"GONE.DB", "no such file"}}) {
        auto doc = openTableDocument(dir / c.name, "C:\\" + c.name);
        ASSERT_FALSE(doc.ok()) << c.name;
        EXPECT_EQ(doc.error().reason, c.reason);
    }
    struct stat st {};
    // SQLite creates a missing file when it is opened with the default flags, so the refusal alone
    // does not show that nothing was left behind.
    EXPECT_NE(::stat((dir / "GONE.DB").c_str(), &st), 0) << "a missing file was created";
}

}  // namespace
}  // namespace trovix::testing
