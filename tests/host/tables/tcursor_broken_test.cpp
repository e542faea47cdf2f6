// Table files that are not our tables, read-only or unreadable ones, and a
// disk that fills during a refill: reported, and never written to.
#include <filesystem>
#include <fstream>

#include "tests/host/tables/tcursor_fixture.h"
#include "tests/support/file_snapshot.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;

// Tries everything a form does with a table, and says what went wrong.
std::string useBrokenTable(TableFixture& f, const std::string& reason) {
    // Lines reported while the broken table was being built are dropped, so the count below covers
    // only the calls made here.
    f.reported.clear();
    TCursor c(f.host);
    std::string problems;
    // Failures are gathered as text and not asserted, because UnreadableTableIsReported runs this
    // function in a child, from which only the returned string comes back.
    auto expect = [&](bool ok, const char* what) {
        if (!ok)
            problems += std::string(what) + "; ";
    };
    expect(!c.open(":Ostrel:DIRS.DB"), "open succeeded");
    expect(c.lastError().has_value(), "no lastError");
    if (c.lastError()) {
        expect(c.lastError()->op == "Cannot open table", "wrong op");
        expect(c.lastError()->subject == ":Ostrel:DIRS.DB", "wrong subject");
        expect(c.lastError()->reason.find(reason) != std::string::npos,
               ("reason is \"" + c.lastError()->reason + "\"").c_str());
    }
    // After a failed open the cursor has to look like an empty table that is already at its end,
    // so that a form's loop over the rows stops without reading one.
    expect(c.isEmpty(), "isEmpty false");
    expect(c.atLast(), "atLast false, a loop until atLast would not end");
    expect(!c.home() && !c.nextRecord(), "moved");
    // The && chain stops at the first call that succeeds, so the later ones are tried only while
    // the earlier ones are refused.
    expect(!c.empty() && !c.edit() && !c.insertRecord() && !c.insertAfterRecord(), "changed");
    expect(!c.setField("directory", "x") && c.field("directory").empty(), "field access");
    expect(!c.endEdit(), "endEdit succeeded");
    c.close();
    // The failed open and the refused calls after it must together give one line, not one each.
    // The count is taken before readColumn, which is judged by the error it returns.
    expect(f.reported.size() == 1,
           ("reported " + std::to_string(f.reported.size()) + " lines").c_str());
    // readColumn takes no cursor and names the table without its extension, so this second way to
    // the same file must be refused for the same reason.
    auto col = readColumn(f.host, ":Ostrel:", "dirs", "directory");
    expect(!col.ok(), "readColumn succeeded");
    if (!col.ok())
        expect(col.error().reason.find(reason) != std::string::npos, "readColumn reason");
    return problems;
}

// One way for DIRS.DB to be unusable: `make` puts the broken thing at `path`, and `reason` is a
// part of the text the error must contain, not the whole of it.
struct BrokenKind {
    const char* name;
    std::function<void(TableFixture&, const std::string& path)> make;
    const char* reason;
};

// An ASSERT returns only from the function it stands in, so a failure here does not stop the
// caller; the test's check that the file exists comes after it.
void makeDb(const std::string& path, const std::string& sql) {
    ASSERT_TRUE(rawExec(path, sql)) << sql;
}

std::vector<BrokenKind> brokenKinds() {
    return {
        {"TextFile",
         [](TableFixture&, const std::string& p) { std::ofstream(p) << "C:\\DATA\\\n"; },
         "file is not a database"},
        {"ZeroBytes", [](TableFixture&, const std::string& p) { std::ofstream{p}; },
         "empty file, not a Trovix table"},
        {"Directory",
         [](TableFixture&, const std::string& p) { std::filesystem::create_directory(p); },
         "is a directory"},
        {"Fifo", [](TableFixture&, const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "not a regular file"},
        {"SymlinkToUserTable",
         [](TableFixture& f, const std::string& p) {
             // The link leads to a sound table, so the link itself is the only ground for refusal.
             // The test looks for this same user/dirs.db when it checks that the target was left
             // alone.
             const std::string user = f.tmp.mkdir("user") + "/dirs.db";
             ASSERT_TRUE(createTable(user, {"directory"}).ok());
             ASSERT_EQ(symlink(user.c_str(), p.c_str()), 0);
         },
         "is a symbolic link"},
        {"TruncatedTable",
         [](TableFixture& f, const std::string& p) {
             f.create("DIRS.DB", {"directory"});
             Rows rows;
             // The 5000 names come to about 184,000 bytes, or more than 44 pages of 4096, so half
             // the file is still many pages long.
             for (int i = 0; i < 5000; ++i)
                 rows.push_back("C:\\A FAIRLY LONG DIRECTORY NAME " + std::to_string(i) + "\\");
             ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", rows));
             // The integer divisions round half the size down to a multiple of 4096: 200704 bytes
             // give 100352, then 24 pages, then 98304. The header stays whole and still counts the
             // pages cut off.
             ASSERT_EQ(truncate(p.c_str(), std::filesystem::file_size(p) / 2 / 4096 * 4096), 0);
         },
         "truncated"},
        {"CorruptSchemaPage",
         [](TableFixture& f, const std::string& p) {
             f.create("DIRS.DB", {"directory"});
             ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", {"C:\\"}));
             std::fstream io(p, std::ios::in | std::ios::out | std::ios::binary);
             // SQLite's file header takes the first 100 bytes. Writing from there on spoils the
             // rest of the schema page while the header still reads as sound, so the damage shows
             // only when SQLite reads the schema.
             io.seekp(100);
             io << std::string(400, '\x5a');
         },
         "malformed"},
        {"GarbageAfterHeader",
         [](TableFixture&, const std::string& p) {
             // The length 16 keeps the NUL that belongs to the magic. The pattern after it is the
             // same on each run, and its first two bytes, 0x00 and 0xEF, give a page size of 239,
             // which is no power of two.
             std::string bytes("SQLite format 3\0", 16);
             for (int i = 0; i < 8192; ++i)
                 bytes += static_cast<char>((i * 7919) & 0xff);
             std::ofstream(p, std::ios::binary) << bytes;
         },
         "file is not a database"},
        {"OtherTable",
         [](TableFixture&, const std::string& p) { makeDb(p, "CREATE TABLE other (x TEXT)"); },
         "no table \"dirs\""},
        {"NoSeqColumn",
         [](TableFixture&, const std::string& p) {
             // The table has the right name and an integer key, but the key is not called seq.
             makeDb(p, "CREATE TABLE dirs (id INTEGER PRIMARY KEY, directory TEXT)");
         },
         "seq"},
        {"SeqNotTheKey",
         [](TableFixture&, const std::string& p) {
             // Here seq exists, but as plain text and not as the integer primary key.
             makeDb(p, "CREATE TABLE dirs (seq TEXT, directory TEXT)");
         },
         "seq"},
        {"NoFields",
         [](TableFixture&, const std::string& p) {
             makeDb(p, "CREATE TABLE dirs (seq INTEGER PRIMARY KEY)");
         },
         "no fields"},
        {"WriteAheadLog",
         [](TableFixture&, const std::string& p) {
             // SQLite records WAL mode in the file's header, so it lasts after the connection that
             // set it is closed.
             makeDb(p,
                    "CREATE TABLE dirs (seq INTEGER PRIMARY KEY, directory TEXT);"
                    "PRAGMA journal_mode=WAL");
         },
         "write-ahead log mode"},
    };
}

TEST(BrokenTable, EachKindIsReportedOnceAndLeftUnchanged) {
    for (const BrokenKind& kind : brokenKinds()) {
        // Each kind gets a fixture of its own, as they build at the same path.
        SCOPED_TRACE(kind.name);
        TableFixture f;
        const std::string path = f.path("DIRS.DB");
        kind.make(f, path);
        const FileSnapshot before = snapshot(path);
        ASSERT_TRUE(before.exists);
        // Only SymlinkToUserTable creates this file. For the other kinds both snapshots find
        // nothing there and must compare equal.
        std::string target = f.tmp.path() + "/user/dirs.db";
        const FileSnapshot targetBefore = snapshot(target);

        EXPECT_EQ(useBrokenTable(f, kind.reason), "");

        EXPECT_EQ(changes(before, snapshot(path)), "") << "the file or the directory changed";
        EXPECT_EQ(changes(targetBefore, snapshot(target)), "") << "a link's target changed";
    }
}

// DIRS.DB holding `rows`, then the file and the tables directory set to the
// given modes; the directories above are opened up for an ordinary user.
void makeTableWithModes(TableFixture& f, const Rows& rows, mode_t fileMode, mode_t dirMode) {
    // The rows go in before the modes are set, since filling needs to write the file and to make a
    // journal beside it. Callers wrap this function in ASSERT_NO_FATAL_FAILURE because its ASSERTs
    // return only from here.
    f.create("DIRS.DB", {"directory"});
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", rows));
    ASSERT_EQ(chmod(f.path("DIRS.DB").c_str(), fileMode), 0);
    ASSERT_EQ(chmod(f.tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(f.dir.c_str(), dirMode), 0);
}

// Opens DIRS.DB in a child that is an ordinary user and hands the open
// cursor to `use`; gives what went wrong.
std::string useOpenTableAsNobody(TableFixture& f, const std::function<std::string(TCursor&)>& use) {
    return inChild(
        [&] {
            // The child has its own copy of `reported`, so `use` must check the lines itself and
            // return its findings as text; the parent's copy does not change.
            f.reported.clear();
            TCursor c(f.host);
            if (!c.open(":Ostrel:DIRS.DB"))
                return "open failed: " + c.lastError()->message();
            return use(c);
        },
        true);
}

TEST(BrokenTable, ReadOnlyTableReadsButRefusesChanges) {
    TableFixture f;
    ASSERT_NO_FATAL_FAILURE(makeTableWithModes(f, {"C:\\", "C:\\DATA\\"}, 0444, 0755));
    const std::string path = f.path("DIRS.DB");
    const FileSnapshot before = snapshot(path);

    std::string result = useOpenTableAsNobody(f, [&](TCursor& c) {
        // An opened cursor stands on the first row, one nextRecord reaches the second, and with
        // two rows that one is the last.
        if (c.field("directory") != "C:\\" || !c.nextRecord() ||
            c.field("directory") != "C:\\DATA\\" || !c.atLast())
            return std::string("reading failed");
        auto col = readColumn(f.host, ":Ostrel:", "dirs", "directory");
        if (!col || (*col)->size() != 2)
            return std::string("readColumn failed");
        // A refused call lets the || chain go on, so all four changes are tried when the table
        // behaves as it should.
        if (c.edit() || c.empty() || c.insertRecord() || c.setField("directory", "x"))
            return std::string("a change succeeded");
        c.endEdit();
        c.close();
        if (f.reported.size() != 1 || f.reported[0].find("read-only") == std::string::npos)
            return "reported " + std::to_string(f.reported.size()) +
                   " lines: " + (f.reported.empty() ? "" : f.reported[0]);
        return std::string();
    });
    EXPECT_EQ(result, "");
    EXPECT_EQ(changes(before, snapshot(path)), "");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"C:\\", "C:\\DATA\\"}));
}

TEST(BrokenTable, UnreadableTableIsReported) {
    // Only root has to become nobody. An ordinary user is shut out by mode 0 already and can run
    // the test as he is.
    if (geteuid() == 0 && !canBecomeNobody())
        GTEST_SKIP() << "root reads every file, and changing the user id is refused here";
    TableFixture f;
    ASSERT_NO_FATAL_FAILURE(makeTableWithModes(f, {"C:\\"}, 0, 0755));
    const std::string path = f.path("DIRS.DB");
    const FileSnapshot before = snapshot(path);
    EXPECT_EQ(inChild([&] { return useBrokenTable(f, "permission denied"); }, true), "");
    EXPECT_EQ(changes(before, snapshot(path)), "");
}

TEST(BrokenTable, TableInReadOnlyDirectoryFailsAsAWholeAndKeepsItsRows) {
    TableFixture f;
    // The file may be written by anyone, but mode 0555 lets an ordinary user create nothing beside
    // it.
    ASSERT_NO_FATAL_FAILURE(makeTableWithModes(f, {"C:\\", "C:\\DATA\\"}, 0666, 0555));
    const std::string path = f.path("DIRS.DB");
    const FileSnapshot before = snapshot(path);
    std::string result = useOpenTableAsNobody(f, [&](TCursor& c) {
        // The journal that would keep the old rows cannot be made.
        bool changed = c.empty() | c.edit() | c.insertRecord() | c.endEdit();
        // The single | makes all four calls whatever each returns, where || would stop at the
        // first success.
        if (changed)
            return std::string("a change went through");
        if (f.reported.size() != 1)
            return "reported " + std::to_string(f.reported.size()) + " lines";
        return std::string();
    });
    EXPECT_EQ(result, "");
    EXPECT_EQ(changes(before, snapshot(path)), "");
    // An ordinary user can remove no file from a directory he may not write in, so the mode is put
    // back before the fixture ends.
    ASSERT_EQ(chmod(f.dir.c_str(), 0755), 0);
    EXPECT_EQ(f.column("dirs", "directory"), (Rows{"C:\\", "C:\\DATA\\"}));
}

// Refills a table of 100 rows with far more than the disk takes; the refill
// fails as a whole and the old rows stay. Runs in the child that set the limit.
std::string refillIntoFullDisk(TableFixture& f) {
    // The table is created here and not by the caller, because a tmpfs mounted over the tables
    // directory hides what was there before.
    if (!createTable(f.path("files.db"), {"Files"}).ok())
        return "createTable failed";
    Rows old;
    for (int i = 0; i < 100; ++i)
        old.push_back("OLD" + std::to_string(i) + ".TXT");
    if (!f.fill(":Ostrel:files.db", "Files", old))
        return "the first fill failed";
    f.reported.clear();
    {
        // The block ends the cursor's life before the reports are counted and the table is read
        // again.
        TCursor c(f.host);
        bool ok = c.open(":Ostrel:files.db") && c.empty() && c.edit();
        // Each new name has at least 37 characters, so 200000 of them exceed 7 MB, far beyond
        // either test's limit. The loop ends at the first refused row, but the failure may also
        // come only at endEdit.
        for (int i = 0; i < 200000 && ok; ++i)
            ok = c.insertRecord() && c.setField("Files", "A NEW AND RATHER LONG FILE NAME " +
                                                             std::to_string(i) + ".TXT");
        ok = ok && c.endEdit();
        if (ok)
            return "the refill did not fail";
    }
    if (f.reported.size() != 1)
        return "reported " + std::to_string(f.reported.size()) + " lines";
    if (f.reported[0].find("keeps its earlier rows") == std::string::npos)
        return "report: " + f.reported[0];
    auto col = readColumn(f.host, ":Ostrel:", "files", "Files");
    if (!col)
        return "readColumn: " + col.error().message();
    if (*col.value() != old)
        return "the old rows are gone: " + std::to_string((*col)->size()) + " rows";
    // Rows that read back correctly do not prove the file sound, so its structure is checked as
    // well.
    if (integrity(f.path("files.db")) != "ok")
        return "integrity: " + integrity(f.path("files.db"));
    // Once the space is back, the next refill works.
    if (!f.fill(":Ostrel:files.db", "Files", {"NEW.TXT"}))
        return "a small refill after the failure failed";
    return "";
}

TEST(FullDisk, FileSizeLimitDuringRefillKeepsOldTable) {
    TableFixture f;
    std::string result = inChild([&] {
        // The limit binds the process that sets it, so it is set in the child and the tests that
        // follow keep theirs. It holds for each file by itself: 262144 bytes.
        if (!limitFileSize(256 * 1024))
            return std::string("setrlimit failed");
        return refillIntoFullDisk(f);
    });
    EXPECT_EQ(result, "");
}

TEST(FullDisk, FullFileSystemDuringRefillKeepsOldTable) {
    TableFixture f;
    std::string result = inChild([&] {
        // Here the table and its journal share one space of 512k. GTEST_SKIP in the child would
        // not mark the parent's test, so the word is handed back and the parent skips.
        if (!mountSmallTmpfs(f.dir, "512k"))
            return std::string("SKIP");
        return refillIntoFullDisk(f);
    });
    if (result == "SKIP")
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace trovix::testing
