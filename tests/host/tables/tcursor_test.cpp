// Table cursors on real table files: row order, positions, names, the file
// format other programs read, and cursors sharing a table.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/core/tables/wait.h"
#include "tests/host/tables/tcursor_fixture.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;

// Joins the rows with spaces, so A, B and C read as "A B C" and an empty table as "". It reads the
// file through a connection of its own and thus sees committed rows only. Values must not be empty
// or contain spaces, or the joined text becomes ambiguous.
std::string shellView(const TableFixture& f) {
    std::string out;
    for (const auto& r : sqlRows(f.path("DIRS.DB"), "SELECT directory FROM dirs ORDER BY seq"))
        out += (out.empty() ? "" : " ") + r;
    return out;
}

// Walks the table with home/nextRecord/atLast, as the file list reads it.
std::string walk(TCursor& c) {
    std::string out;
    if (!c.home())
        return out;
    // The bound turns a cursor that does not reach its last row into a failed comparison instead
    // of a hang.
    for (int guard = 0; guard < 100000; ++guard) {
        out += (out.empty() ? "" : " ") + c.field("directory");
        if (c.atLast())
            break;
        // atLast has just said there is another row, so a refusal here is a contradiction; the
        // added text makes the comparison fail and names the cause.
        if (!c.nextRecord())
            return out + " <nextRecord failed before atLast>";
    }
    return out;
}

// A script of cursor steps: "i:X" insertRecord then write X, "a:X"
// insertAfterRecord then write X, "w:X" write X only, "h" home, "n"
// nextRecord, "e" empty, "c" endEdit and edit again (a commit in the middle).
struct OrderCase {
    // Also becomes the name of the generated test, so it may hold only letters and digits.
    const char* name;
    const char* start;  // rows already in the table, space separated
    // Empties the table through the cursor under test before the script runs. Otherwise the start
    // rows stay and the cursor stands on the first of them.
    bool emptyFirst;
    const char* script;
    const char* expected;
};

// GoogleTest finds this by the argument's type and prints the case name in messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class TableOrder : public ::testing::TestWithParam<OrderCase> {};

// Runs one script and compares the order three ways: as the same cursor walks it before the
// commit, as plain SQL reads it from the file, and as the list binding returns it.
TEST_P(TableOrder, ScriptGivesRowsInTableOrder) {
    const OrderCase& oc = GetParam();
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    // Split at white space, so an empty start gives no rows and the fill below merely empties the
    // table.
    std::istringstream start(oc.start);
    Rows initial;
    for (std::string w; start >> w;)
        initial.push_back(w);
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", initial));

    TCursor c(f.host);
    ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
    if (oc.emptyFirst) {
        ASSERT_TRUE(c.empty());
    }
    ASSERT_TRUE(c.edit());
    std::istringstream script(oc.script);
    for (std::string step; script >> step;) {
        // "i:A" has three characters and yields A; "h", "n", "e" and "c" carry no value.
        std::string value = step.size() > 2 ? step.substr(2) : "";
        switch (step[0]) {
            case 'i':
                ASSERT_TRUE(c.insertRecord()) << step;
                EXPECT_EQ(c.field("directory"), "") << "a new record is blank: " << step;
                ASSERT_TRUE(c.setField("directory", value)) << step;
                break;
            case 'a':
                ASSERT_TRUE(c.insertAfterRecord()) << step;
                ASSERT_TRUE(c.setField("directory", value)) << step;
                break;
            case 'w':
                ASSERT_TRUE(c.setField("directory", value)) << step;
                break;
            case 'h':
                // The results of home and nextRecord are not checked, because some scripts step
                // past the end on purpose and the position afterwards is what counts.
                c.home();
                break;
            case 'n':
                c.nextRecord();
                break;
            case 'e':
                // Emptying does not leave edit mode: the script's next insert works without
                // another edit.
                ASSERT_TRUE(c.empty());
                break;
            case 'c':
                // The position has to survive the commit. In CommitInBetween, Y is added right
                // after the second commit and must land behind X, the record that was current
                // before it.
                ASSERT_TRUE(c.endEdit());
                ASSERT_TRUE(c.edit());
                break;
        }
        if (value.size() && step[0] != 'h' && step[0] != 'n') {
            EXPECT_EQ(c.field("directory"), value) << "the written record stays current";
        }
    }
    // The walk moves the cursor, so it comes after the last script step. Being inside edit mode,
    // it must also show rows that are not committed yet.
    EXPECT_EQ(walk(c), oc.expected) << "as the cursor walks it, before endEdit";
    ASSERT_TRUE(c.endEdit());
    c.close();
    EXPECT_EQ(shellView(f), oc.expected) << "SELECT directory FROM dirs ORDER BY seq";
    std::string joined;
    for (const auto& r : f.column("dirs", "directory"))
        joined += (joined.empty() ? "" : " ") + r;
    EXPECT_EQ(joined, oc.expected) << "readColumn";
    EXPECT_EQ(integrity(f.path("DIRS.DB")), "ok");
}

// Both kinds of insert put the new record after the current one and make it current; with no
// current record they start the table. HomeTwiceInsertsBeforeEarlierInsert: after A B, home stands
// on A and X gives A X B; home again and Y gives A Y X B. WriteWithNoCurrentThenInsert: writing A
// creates a record, B goes in after it, and writing C replaces B, leaving A C.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TableOrder,
    ::testing::Values(OrderCase{"InsertRecordAppends", "", true, "i:A i:B i:C", "A B C"},
                      OrderCase{"InsertAfterRecordAppends", "", true, "a:A a:B a:C", "A B C"},
                      OrderCase{"BothKindsKeepCallOrder", "", true, "i:A a:B i:C a:D", "A B C D"},
                      OrderCase{"AfterHomeGoesSecond", "", true, "i:A i:B i:C h i:X", "A X B C"},
                      OrderCase{"RunAfterCurrentStaysInOrder", "", true,
                                "i:A i:B i:C h n i:X a:Y i:Z", "A B X Y Z C"},
                      OrderCase{"HomeTwiceInsertsBeforeEarlierInsert", "", true,
                                "i:A i:B h i:X h i:Y", "A Y X B"},
                      OrderCase{"OverwriteFirstRow", "", true, "i:A i:B h w:Z", "Z B"},
                      OrderCase{"WriteWithNoCurrentAddsRecord", "", true, "w:A", "A"},
                      OrderCase{"WriteWithNoCurrentThenInsert", "", true, "w:A i:B w:C", "A C"},
                      OrderCase{"OpenStandsOnFirstRow", "P Q R", false, "i:X", "P X Q R"},
                      OrderCase{"MiddleOfKeptRows", "P Q R", false, "h n i:X n i:Y", "P Q X R Y"},
                      OrderCase{"NextRecordAtEndStays", "P Q", false, "h n n n i:X", "P Q X"},
                      OrderCase{"CommitInBetween", "", true, "i:A i:B c h i:X c a:Y", "A X Y B"},
                      OrderCase{"EmptyInEditModeDropsEverything", "P Q", false, "i:X e i:A i:B",
                                "A B"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableCursor, LongRefillCrossesBatchesAndReadsBackInOrder) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    Rows rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back("C:\\D" + std::to_string(i) + "\\");
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", rows));
    EXPECT_EQ(f.column("dirs", "directory"), rows);

    // Inserting in the middle of a long table moves the rows after it.
    TCursor c(f.host);
    // Opening stands on row 0, so the 700 steps below end on rows[700].
    ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
    ASSERT_TRUE(c.edit());
    for (int i = 0; i < 700; ++i)
        ASSERT_TRUE(c.nextRecord());
    ASSERT_EQ(c.field("directory"), rows[700]);
    // Each insert becomes current, so the 300 new rows follow rows[700] in call order.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(c.insertRecord());
        ASSERT_TRUE(c.setField("directory", "new" + std::to_string(i)));
    }
    // From the last inserted row the next one must be the old neighbour, rows[701], not a row
    // skipped or seen twice because of the move.
    ASSERT_TRUE(c.nextRecord());
    EXPECT_EQ(c.field("directory"), rows[701]);
    ASSERT_TRUE(c.endEdit());
    c.close();
    // Indexes 0 to 700 make 701 rows, then come the 300 new ones and the remaining 1299, 2300 in
    // all.
    Rows expected(rows.begin(), rows.begin() + 701);
    for (int i = 0; i < 300; ++i)
        expected.push_back("new" + std::to_string(i));
    expected.insert(expected.end(), rows.begin() + 701, rows.end());
    EXPECT_EQ(f.column("dirs", "directory"), expected);
}

TEST(TableCursor, WalkEndsOnTheLastRowWhateverTheTableSize) {
    // Sizes around the read-ahead of 256 rows.
    for (int n : {1, 255, 256, 257, 512, 513}) {
        SCOPED_TRACE(n);
        TableFixture f;
        f.create("DIRS.DB", {"directory"});
        Rows rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(std::to_string(i));
        ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", rows));
        TCursor c(f.host);
        ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
        Rows seen;
        // Allows one turn more than there are rows, so running past the end shows up as an extra
        // row in seen rather than an endless loop.
        for (int guard = 0; guard <= n; ++guard) {
            seen.push_back(c.field("directory"));
            if (c.atLast())
                break;
            ASSERT_TRUE(c.nextRecord());
        }
        EXPECT_EQ(seen, rows);
        EXPECT_FALSE(c.nextRecord());
        // The second walk does without atLast, so nextRecord has to find the end by itself. For
        // 257 rows it succeeds 256 times and then refuses.
        ASSERT_TRUE(c.home());
        int steps = 0;
        while (c.nextRecord() && steps <= n)
            ++steps;
        EXPECT_EQ(steps, n - 1) << "nextRecord alone, without atLast";
        EXPECT_FALSE(c.nextRecord());
        EXPECT_EQ(c.field("directory"), rows.back()) << "stays on the last row";
        EXPECT_TRUE(c.atLast());
        ASSERT_TRUE(c.edit());
        // The refused steps must leave the cursor on the true last row: an insert after it has to
        // come out at the very end.
        ASSERT_TRUE(c.insertRecord());
        ASSERT_TRUE(c.setField("directory", "end"));
        ASSERT_TRUE(c.endEdit());
        rows.push_back("end");
        EXPECT_EQ(f.column("dirs", "directory"), rows);
    }
}

TEST(TableCursor, EmptyTableHasNoCurrentRecord) {
    TableFixture f;
    f.create("files.db", {"Files"});
    TCursor c(f.host);
    ASSERT_TRUE(c.open(":Ostrel:files.db"));
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(c.atLast()) << "atLast on an empty table";
    EXPECT_FALSE(c.nextRecord());
    // The result is ignored; what matters is that home on an empty table leaves no current record.
    c.home();
    EXPECT_EQ(c.field("Files"), "") << "a read with no current record";
    EXPECT_TRUE(c.atLast());
    ASSERT_TRUE(c.edit());
    ASSERT_TRUE(c.insertRecord());
    EXPECT_FALSE(c.isEmpty()) << "a pending record counts";
    EXPECT_TRUE(c.atLast()) << "on the only record";
    // No field was written, yet the blank record is committed and counts as a row.
    ASSERT_TRUE(c.endEdit());
    EXPECT_FALSE(c.isEmpty());
    // Called after endEdit, so outside edit mode, where emptying is still allowed.
    ASSERT_TRUE(c.empty());
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(c.atLast());
    c.close();
    EXPECT_EQ(f.column("files", "files"), Rows{});
}

TEST(TableCursor, NamesIgnoreCaseAndFieldsKeepTheirOwn) {
    TableFixture f;
    f.create("files.db", {"Files"});
    // sqlite_master keeps the text of the CREATE statement, so this pins the format other programs
    // rely on: the table is named after the file in lower case without its extension, seq comes
    // first as the key, and the field keeps its own case.
    EXPECT_EQ(sqlRows(f.path("files.db"), "SELECT sql FROM sqlite_master"),
              Rows{"CREATE TABLE files (seq INTEGER PRIMARY KEY, Files TEXT)"});
    f.create("DIRS.DB", {"directory"});
    EXPECT_EQ(sqlRows(f.path("DIRS.DB"), "SELECT sql FROM sqlite_master"),
              Rows{"CREATE TABLE dirs (seq INTEGER PRIMARY KEY, directory TEXT)"});

    TCursor c(f.host);
    ASSERT_TRUE(c.open(":ostrel:FILES.DB"));
    ASSERT_TRUE(c.empty());
    ASSERT_TRUE(c.edit());
    ASSERT_TRUE(c.insertRecord());
    ASSERT_TRUE(c.setField("files", "README.TXT"));
    EXPECT_EQ(c.field("FILES"), "README.TXT");
    ASSERT_TRUE(c.endEdit());
    ASSERT_TRUE(c.open(":OSTREL:dirs.db")) << "open on a cursor still open";
    c.close();
    // The alias is accepted without its colons as well, and table and field match in any case.
    auto col = readColumn(f.host, "ostrel", "FILES", "fIlEs");
    ASSERT_TRUE(col.ok()) << col.error().message();
    EXPECT_EQ(*col.value(), Rows{"README.TXT"});
    EXPECT_EQ(sqlRows(f.path("files.db"), "SELECT Files FROM files ORDER BY seq"),
              Rows{"README.TXT"});
    EXPECT_TRUE(f.reported.empty());

    auto path = tableFile(f.host, ":OSTREL:Dirs.Db");
    ASSERT_TRUE(path.ok());
    // The path carries the name as it stands on disk, DIRS.DB, not as it was asked for. On a
    // case-sensitive file system the requested spelling would not open.
    EXPECT_EQ(path.value(), f.path("DIRS.DB"));
}

TEST(TableCursor, WrongNamesAreReportedErrors) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    struct Case {
        const char* name;
        const char* reason;
    };
    // The third name leads back to a table that does exist, so it must be refused for its form and
    // not because the file is missing.
    for (const Case& k :
         {Case{":Nowhere:DIRS.DB", "alias Nowhere is not set"}, Case{"DIRS.DB", "no alias"},
          Case{":Ostrel:../tables/DIRS.DB", "not a table name"},
          Case{":Ostrel:MISSING.DB", "no such file"}}) {
        // A fresh cursor for each name, and the reports are cleared, so neither an error nor a
        // status line can carry over from the case before.
        TCursor c(f.host);
        f.reported.clear();
        EXPECT_FALSE(c.open(k.name));
        ASSERT_TRUE(c.lastError().has_value()) << k.name;
        EXPECT_EQ(c.lastError()->op, "Cannot open table");
        EXPECT_EQ(c.lastError()->subject, k.name);
        EXPECT_NE(c.lastError()->reason.find(k.reason), std::string::npos)
            << k.name << ": " << c.lastError()->reason;
        EXPECT_EQ(f.reported.size(), 1u) << k.name;
        EXPECT_FALSE(c.isOpen());
    }
    EXPECT_FALSE(std::ifstream(f.path("MISSING.DB")).good()) << "a missing table is not created";

    TCursor c(f.host);
    f.reported.clear();
    ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
    // Reading an unknown field yields an empty string but is reported too. Together with the
    // refused write below that makes the two lines counted.
    EXPECT_EQ(c.field("nosuch"), "");
    ASSERT_TRUE(c.edit());
    EXPECT_FALSE(c.setField("nosuch", "x"));
    ASSERT_EQ(f.reported.size(), 2u);
    EXPECT_NE(f.reported[1].find("no field \"nosuch\""), std::string::npos) << f.reported[1];
    auto col = readColumn(f.host, ":Ostrel:", "dirs", "nosuch");
    EXPECT_FALSE(col.ok());
}

TEST(TableCursor, ChangesNeedEditMode) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", {"A"}));
    TCursor c(f.host);
    ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
    // Two different calls are refused for the same reason, which must give one status line, not
    // two.
    EXPECT_FALSE(c.insertRecord());
    EXPECT_FALSE(c.setField("directory", "B"));
    ASSERT_EQ(f.reported.size(), 1u) << "the same refusal is reported once";
    EXPECT_NE(f.reported[0].find("not in edit mode"), std::string::npos);
    c.close();
    EXPECT_EQ(f.column("dirs", "directory"), Rows{"A"});
}

TEST(TableCursor, CloseAndDestructorKeepPendingChanges) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    {
        TCursor c(f.host);
        ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
        ASSERT_TRUE(c.empty());
        ASSERT_TRUE(c.edit());
        ASSERT_TRUE(c.insertRecord());
        ASSERT_TRUE(c.setField("directory", "kept by close"));
        c.close();
    }
    EXPECT_EQ(f.column("dirs", "directory"), Rows{"kept by close"});
    {
        TCursor c(f.host);
        ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
        ASSERT_TRUE(c.edit());
        // The cursor stands on the first row after opening, so this record goes in behind the one
        // kept by close.
        ASSERT_TRUE(c.insertRecord());
        ASSERT_TRUE(c.setField("directory", "kept by the destructor"));
    }
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"kept by close", "kept by the destructor"}));
    {
        TCursor c(f.host);
        ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
        // There is no edit, endEdit or close in this block: the cursor simply goes out of scope,
        // and the emptied table must still be on disk afterwards.
        ASSERT_TRUE(c.empty()) << "outside edit mode, kept by close";
    }
    EXPECT_EQ(f.column("dirs", "directory"), Rows{});
}

TEST(TableCursor, ValuesKeepTheirBytes) {
    TableFixture f;
    f.create("files.db", {"Files"});
    // Quotes, shell characters, a line break, bytes that are not UTF-8, a 255-byte name and an
    // empty one: each must come back unchanged through both the list binding and a cursor.
    const Rows names = {"a$(touch M).txt",
                        "a;touch M;.txt",
                        "`x`",
                        "it's \"q\"",
                        "line\nbreak",
                        "-leading",
                        "\xff\xfe invalid utf-8",
                        std::string(255, 'n'),
                        ""};
    ASSERT_TRUE(f.fill(":Ostrel:files.db", "Files", names));
    EXPECT_EQ(f.column("files", "Files"), names);
    TCursor c(f.host);
    ASSERT_TRUE(c.open(":Ostrel:files.db"));
    for (const auto& n : names) {
        EXPECT_EQ(c.field("Files"), n);
        // On the last name there is no next row, so the result is not checked.
        c.nextRecord();
    }
}

TEST(TableCursor, FieldNamesNeedingQuotesWork) {
    TableFixture f;
    // A double quote inside an SQL identifier has to be doubled, and select is a keyword, so both
    // names work only if they are quoted wherever a statement is built from them.
    f.create("odd.db", {"we\"ird name", "select"});
    TCursor c(f.host);
    ASSERT_TRUE(c.open(":Ostrel:odd.db"));
    ASSERT_TRUE(c.edit());
    ASSERT_TRUE(c.insertRecord());
    ASSERT_TRUE(c.setField("WE\"IRD NAME", "one"));
    ASSERT_TRUE(c.setField("select", "two"));
    ASSERT_TRUE(c.endEdit());
    c.close();
    EXPECT_EQ(f.column("odd", "we\"ird name"), Rows{"one"});
    EXPECT_EQ(f.column("odd", "SELECT"), Rows{"two"});
}

TEST(TableCursor, CreateTableNeverTouchesAnExistingFile) {
    TableFixture f;
    const std::string existing = f.path("DIRS.DB");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // createTable looks at it.
    std::ofstream(existing) << "not ours";
    Status s = createTable(existing, {"directory"});
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().reason.find("exists"), std::string::npos);
    EXPECT_EQ(readFile(existing), "not ours");
    // A check that follows the link would find nothing there and take the name as free.
    ASSERT_EQ(symlink("/nonexistent/target", f.path("link.db").c_str()), 0);
    EXPECT_FALSE(createTable(f.path("link.db"), {"x"}).ok()) << "a dangling link is a file too";
    // seq would clash with the key column that every table gets. Below, a and A are the same
    // column to SQLite, and a table with no fields is refused as well.
    EXPECT_FALSE(createTable(f.path("bad.db"), {"seq"}).ok());
    EXPECT_FALSE(createTable(f.path("bad.db"), {"a", "A"}).ok());
    EXPECT_FALSE(createTable(f.path("bad.db"), {}).ok());
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(f.dir))
        left.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before the comparison. bad.db must
    // be missing here: a refused call leaves no file under the requested name either.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (Rows{"DIRS.DB", "link.db"})) << "no temporary files stay behind";
}

TEST(TableCursor, TwoCursorsOnOneTable) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", {"C:\\", "C:\\OLD\\"}));

    // As after a drive double-click: dirsTC stays open while the file list
    // reads the table through a cursor of its own.
    TCursor dirsTC(f.host);
    ASSERT_TRUE(dirsTC.open(":Ostrel:dirs.db"));
    ASSERT_TRUE(dirsTC.empty());
    ASSERT_TRUE(dirsTC.edit());
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(dirsTC.insertAfterRecord());
        ASSERT_TRUE(dirsTC.setField("directory", "C:\\NEW" + std::to_string(i) + "\\"));
    }

    // Mid-refill a reader in this process is neither blocked nor shown half
    // a listing.
    TCursor reader(f.host);
    ASSERT_TRUE(reader.open(":Ostrel:DIRS.DB"));
    EXPECT_EQ(walk(reader), "C:\\ C:\\OLD\\");
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"C:\\", "C:\\OLD\\"}));

    // With a rollback journal, SQLite cannot commit while another connection holds a read lock, so
    // an open reader must let go of it after each call.
    ASSERT_TRUE(dirsTC.endEdit()) << "the reader holds no lock between calls";
    // home has to drop the rows the reader fetched before the commit and show the new first row.
    ASSERT_TRUE(reader.home());
    EXPECT_EQ(reader.field("directory"), "C:\\NEW0\\");
    EXPECT_EQ(f.column("dirs", "directory").size(), 1000u);

    // A second writer in this process is refused at once instead of waiting
    // on itself until the busy timeout.
    ASSERT_TRUE(dirsTC.edit());
    ASSERT_TRUE(dirsTC.insertRecord());
    // Entering edit mode is still allowed beside another writer; the refusal comes with the first
    // change.
    ASSERT_TRUE(reader.edit());
    f.reported.clear();
    EXPECT_FALSE(reader.insertRecord());
    ASSERT_EQ(f.reported.size(), 1u);
    EXPECT_NE(f.reported[0].find("another cursor"), std::string::npos) << f.reported[0];
    ASSERT_TRUE(dirsTC.endEdit());
    reader.close();
    // The 1000 rows and the blank record dirsTC inserted. The reader's refused insert must add
    // nothing when it closes.
    EXPECT_EQ(f.column("dirs", "directory").size(), 1001u);
}

TEST(TableCursor, ReadingATableMidRefillKeepsTheWritersLock) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", {"C:\\"}));
    TCursor writer(f.host);
    // Emptying already starts the write transaction, so the lock is held from here until endEdit.
    ASSERT_TRUE(writer.open(":Ostrel:DIRS.DB") && writer.empty() && writer.edit());
    // Both look at the file while the refill holds its lock.
    TCursor reader(f.host);
    // POSIX record locks belong to the process: closing any descriptor of a file drops all locks
    // the process holds on it. A reader that opened and closed the table file on its own would
    // therefore release the writer's lock unnoticed.
    ASSERT_TRUE(reader.open(":Ostrel:DIRS.DB"));
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"C:\\"}));
    // Another process must still see the lock on SQLite's reserved byte.
    // (Asked of the kernel: a forked child's SQLite would trust the
    // parent's lock state it inherited.)
    const std::string other = inChild([&] {
        // Record locks are not inherited by a forked child, so the kernel treats it as a separate
        // process and reports the parent's lock as a conflict.
        const int fd = ::open(f.path("DIRS.DB").c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000001;  // the reserved byte, just past the pending byte
        lock.l_len = 1;
        // F_GETLK takes no lock. It sets l_type to F_UNLCK if the byte is free, and otherwise
        // describes the lock in the way.
        const int rc = fcntl(fd, F_GETLK, &lock);
        ::close(fd);
        return rc == 0 && lock.l_type != F_UNLCK ? std::string() : "the write lock is gone";
    });
    EXPECT_EQ(other, "");
    ASSERT_TRUE(writer.insertRecord() && writer.setField("directory", "D:\\"));
    ASSERT_TRUE(writer.endEdit());
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"D:\\"}));
}

// A list bound right after a refill is given the rows the refill wrote, not
// a read back; any later change to the file by someone else shows instead.
struct AfterRefill {
    // Names the generated test, and the value "Unchanged" also switches on the check for shared
    // rows in the test body. Renaming that case would silently drop the check.
    const char* name;
    std::function<void(TableFixture&)> change;  // by another program, or none
};

void PrintTo(const AfterRefill& c, std::ostream* os) {
    *os << c.name;
}

class ListAfterRefill : public ::testing::TestWithParam<AfterRefill> {};

// Reads the list once after the refill, applies the change and reads again. The expected rows come
// from the file through plain SQL, so a case need not spell out its result.
TEST_P(ListAfterRefill, ShowsWhatTheFileHolds) {
    TableFixture f;
    f.create("files.db", {"Files"});
    Rows written;
    for (int i = 0; i < 600; ++i)  // more than one insert batch
        written.push_back("F" + std::to_string(i) + ".TXT");
    ASSERT_TRUE(f.fill(":Ostrel:files.db", "Files", written));
    auto first = readColumn(f.host, ":Ostrel:", "files", "Files");
    ASSERT_TRUE(first.ok()) << first.error().message();
    EXPECT_EQ(**first, written);

    GetParam().change(f);
    auto again = readColumn(f.host, ":Ostrel:", "files", "Files");
    ASSERT_TRUE(again.ok()) << again.error().message();
    const Rows onDisk = sqlRows(f.path("files.db"), "SELECT Files FROM files ORDER BY seq");
    EXPECT_EQ(**again, onDisk);
    if (std::string(GetParam().name) == "Unchanged") {
        // Compares addresses, not contents. first still holds its rows, so an equal address cannot
        // be freed memory used again.
        EXPECT_EQ(first->get(), again->get()) << "the written rows are shared, not read again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ListAfterRefill,
    ::testing::Values(
        AfterRefill{"Unchanged", [](TableFixture&) {}},
        AfterRefill{"RowUpdated",
                    [](TableFixture& f) {
                        // Leaves the number of rows as it was, so a count alone would not reveal
                        // the change.
                        ASSERT_TRUE(rawExec(f.path("files.db"),
                                            "UPDATE files SET Files = 'NEW.TXT' WHERE seq = 7"));
                    }},
        AfterRefill{"RowAdded",
                    [](TableFixture& f) {
                        ASSERT_TRUE(rawExec(f.path("files.db"),
                                            "INSERT INTO files (seq, Files) VALUES (0, 'A.TXT')"));
                    }},
        AfterRefill{
            "AllDeleted",
            [](TableFixture& f) { ASSERT_TRUE(rawExec(f.path("files.db"), "DELETE FROM files")); }},
        AfterRefill{"RefilledByAnotherCursorOfOurs",
                    [](TableFixture& f) {
                        TCursor other(f.host);
                        // The table is not emptied, and opening stands on the first row, so
                        // LAST.TXT ends up second, right after F0.TXT.
                        ASSERT_TRUE(other.open(":Ostrel:files.db") && other.edit());
                        ASSERT_TRUE(other.insertRecord() && other.setField("Files", "LAST.TXT"));
                        ASSERT_TRUE(other.endEdit());
                    }},
        AfterRefill{"FileReplacedByAnotherTable",
                    [](TableFixture& f) {
                        // Built in another directory under the same file name, because createTable
                        // names the table after the file. The rename then puts a different file at
                        // the old path.
                        const std::string other = f.tmp.mkdir("elsewhere") + "/files.db";
                        ASSERT_TRUE(createTable(other, {"Files"}).ok());
                        ASSERT_TRUE(rawExec(other,
                                            "INSERT INTO files (seq, Files) VALUES "
                                            "(1, 'ONLY.TXT')"));
                        std::filesystem::rename(other, f.path("files.db"));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program commits between a refill and the binding that follows it
// (a second window moving at the same time): the list shows the rows the
// refill committed, so that one window never shows one directory's path
// list beside another's file list. The next binding shows the file as is.
TEST(ListBoundRightAfterARefill, ShowsTheRowsItCommittedWhateverCameSince) {
    const std::vector<std::pair<const char*, const char*>> changes = {
        {"RowUpdated", "UPDATE files SET Files = 'NEW.TXT' WHERE seq = 2"},
        {"RowAdded", "INSERT INTO files (seq, Files) VALUES (0, 'A.TXT')"},
        {"AllDeleted", "DELETE FROM files"},
        {"Refilled", "DELETE FROM files; INSERT INTO files (Files) VALUES ('OTHER.TXT')"},
    };
    for (const auto& [name, sql] : changes) {
        SCOPED_TRACE(name);
        TableFixture f;
        f.create("files.db", {"Files"});
        const Rows written = {"A.TXT", "B.TXT", "C.TXT"};
        // The lambda bounds the life of the event scope, so the last check of this test runs after
        // the event is over.
        const Rows onDisk = [&] {
            TableEventScope event;  // a move: the refill and the binding after it
            // EXPECT and not ASSERT: a fatal GoogleTest check returns without a value, which a
            // lambda that returns rows does not allow.
            EXPECT_TRUE(f.fill(":Ostrel:files.db", "Files", written));
            EXPECT_TRUE(rawExec(f.path("files.db"), sql));
            // The first binding after the refill gets the committed rows although the file has
            // changed since; they are handed out this way once per refill.
            EXPECT_EQ(f.column("files", "Files"), written);
            // Bound again in the same event, the list shows the file as it is.
            const Rows now = sqlRows(f.path("files.db"), "SELECT Files FROM files ORDER BY seq");
            EXPECT_EQ(f.column("files", "Files"), now);
            return now;
        }();
        // Makes sure the change really altered the rows; otherwise the checks for old and new
        // contents could not be told apart.
        EXPECT_NE(onDisk, written);
        // So does a list bound in a later event (F5, a refresh on change).
        EXPECT_EQ(f.column("files", "Files"), onDisk);
    }
}

}  // namespace
}  // namespace trovix::testing
