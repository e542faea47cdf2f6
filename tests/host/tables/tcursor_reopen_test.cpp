// A table opened again after another program changed it, replaced it or
// took its write bits: cursors and lists see the file as it is now, never
// as this process last left it.
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "tests/host/tables/tcursor_fixture.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;

struct ChangeCase {
    const char* name;
    std::function<void(TableFixture&)> change;
    Rows expected;  // the rows a cursor and a list read afterwards
    bool writable;  // a refill through a cursor still succeeds
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

Rows walk(TCursor& c) {
    Rows out;
    if (!c.home())
        return out;
    for (int guard = 0; guard < 1000; ++guard) {
        out.push_back(c.field("directory"));
        if (c.atLast())
            break;
        if (!c.nextRecord())
            break;
    }
    return out;
}

class TableChangedElsewhere : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(TableChangedElsewhere, IsReadAsItIsNow) {
    const ChangeCase& cc = GetParam();
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    // A refill and a list bound to it, as a move does: both leave this
    // process with connections it may keep.
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", {"C:\\", "C:\\A\\"}));
    ASSERT_EQ(f.column("dirs", "directory"), (Rows{"C:\\", "C:\\A\\"}));
    {
        TCursor c(f.host);
        ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
        EXPECT_EQ(walk(c), (Rows{"C:\\", "C:\\A\\"}));
    }

    cc.change(f);

    TCursor c(f.host);
    ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
    EXPECT_EQ(walk(c), cc.expected);
    c.close();
    EXPECT_EQ(f.column("dirs", "directory"), cc.expected);
    EXPECT_EQ(f.fill(":Ostrel:DIRS.DB", "directory", {"C:\\B\\"}), cc.writable);
    EXPECT_EQ(sqlRows(f.path("DIRS.DB"), "SELECT directory FROM dirs ORDER BY seq"),
              cc.writable ? Rows{"C:\\B\\"} : cc.expected);
}

void writeProtect(TableFixture& f) {
    ASSERT_EQ(chmod(f.path("DIRS.DB").c_str(), 0444), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableChangedElsewhere,
    ::testing::Values(
        ChangeCase{"RowAdded",
                   [](TableFixture& f) {
                       ASSERT_TRUE(rawExec(f.path("DIRS.DB"),
                                           "INSERT INTO dirs(seq, directory) VALUES (99, 'X')"));
                   },
                   {"C:\\", "C:\\A\\", "X"},
                   true},
        ChangeCase{"RowChangedInPlace",
                   [](TableFixture& f) {
                       ASSERT_TRUE(rawExec(f.path("DIRS.DB"),
                                           "UPDATE dirs SET directory = 'Y' WHERE seq = 1"));
                   },
                   {"Y", "C:\\A\\"},
                   true},
        ChangeCase{"FileReplaced",
                   [](TableFixture& f) {
                       const std::string other = f.path("other.db");
                       ASSERT_TRUE(createTable(other, {"directory"}).ok());
                       ASSERT_TRUE(
                           rawExec(other, "INSERT INTO other(seq, directory) VALUES (1, 'Z')"));
                       ASSERT_TRUE(rawExec(other, "ALTER TABLE other RENAME TO dirs"));
                       ASSERT_EQ(std::rename(other.c_str(), f.path("DIRS.DB").c_str()), 0);
                   },
                   {"Z"},
                   true},
        ChangeCase{"WriteBitsTaken", writeProtect, {"C:\\", "C:\\A\\"}, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(ListBesideAnOpenCursor, ReadsTheCommittedRowsOfTheFileAsItIsNow) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", {"C:\\", "C:\\A\\"}));
    TCursor c(f.host);
    ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"C:\\", "C:\\A\\"}));

    // The cursor refills the table: until it commits, a list sees the old rows.
    ASSERT_TRUE(c.empty());
    ASSERT_TRUE(c.edit());
    ASSERT_TRUE(c.insertRecord());
    ASSERT_TRUE(c.setField("directory", "C:\\NEW\\"));
    c.home();  // writes the pending row into the transaction
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"C:\\", "C:\\A\\"}));
    ASSERT_TRUE(c.endEdit());
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"C:\\NEW\\"}));

    // Another program puts another file in its place: the cursor still has
    // the old one open, the list reads the new one.
    const std::string other = f.path("other.db");
    ASSERT_TRUE(createTable(other, {"directory"}).ok());
    ASSERT_TRUE(rawExec(other, "INSERT INTO other(seq, directory) VALUES (1, 'Z')"));
    ASSERT_TRUE(rawExec(other, "ALTER TABLE other RENAME TO dirs"));
    ASSERT_EQ(std::rename(other.c_str(), f.path("DIRS.DB").c_str()), 0);
    EXPECT_EQ(walk(c), Rows{"C:\\NEW\\"});
    EXPECT_EQ(f.column("dirs", "directory"), Rows{"Z"});
}

}  // namespace
}  // namespace trovix::testing
