// A refill killed at chosen moments, and two processes refilling one table
// at once: the table always holds one whole listing and passes SQLite's check.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "tests/host/tables/tcursor_fixture.h"
#include "tests/support/file_snapshot.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;

Rows listing(const std::string& tag, int rows) {
    Rows out;
    out.reserve(rows);
    char buf[64];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(buf, sizeof buf, "%s\\%06d\\", tag.c_str(), i);
        out.push_back(buf);
    }
    return out;
}

void signalParent(int fd) {
    char b = 'k';
    ssize_t ignored = write(fd, &b, 1);
    (void)ignored;
}

// Returns only at end of file or on an error, that is once every write end of the pipe is closed,
// since nobody writes to it. The kill test uses it to park a child, the concurrent test as a
// starting gate.
void blockForever(int fd) {
    char b;
    while (read(fd, &b, 1) > 0) {
    }
}

// One moment at which the child is killed. With afterRows 0 the table is already emptied but no
// row is inserted; with kRows all rows are in and endEdit has not been called.
struct KillPoint {
    int afterRows;  // the child signals after this many inserted rows; kRows + 1: after endEdit
    bool stop;      // and then waits to be killed, or runs on to the commit
};

constexpr int kRows = 50000;

// Each round makes sure the old listing is in place, forks a child that refills the table with the
// new one, waits for its byte, kills it and then opens the table as the next program run would.
TEST(KilledRefill, TableHoldsTheOldListingOrTheNewOne) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    const Rows oldRows = listing("C:\\OLD", kRows);
    const Rows newRows = listing("C:\\NEW\\LONGER NAMES", kRows);
    const std::string path = f.path("DIRS.DB");
    int sawOld = 0, sawNew = 0;
    for (KillPoint kp :
         {KillPoint{0, true}, KillPoint{1, true}, KillPoint{257, true}, KillPoint{kRows / 2, true},
          KillPoint{kRows, true}, KillPoint{kRows + 1, true}, KillPoint{0, false},
          KillPoint{300, false}, KillPoint{kRows - 1, false}, KillPoint{kRows, false}}) {
        SCOPED_TRACE("killed after " + std::to_string(kp.afterRows) + " rows, " +
                     (kp.stop ? "stopped there" : "running on"));
        // Refills on the first round, when the table is still empty, and after a round that left
        // the new listing. Otherwise the rollback has already restored the old rows.
        if (f.column("dirs", "directory") != oldRows) {
            ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", oldRows));
        }
        // The child reports on ready and sleeps on hold. The parent does not write to hold; it
        // only keeps the write end open.
        int ready[2], hold[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(hold), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0) << "fork failed";
        if (pid == 0) {
            close(ready[0]);
            // If the child kept its own copy of this end, blockForever would not see end of file
            // when the parent dies, and the child would stay behind.
            close(hold[1]);
            TCursor c(f.host);
            // The child leaves through _exit on every path, so neither the cursor's destructor,
            // which would commit pending rows, nor the destructors of the inherited fixture run in
            // it.
            if (!c.open(":Ostrel:DIRS.DB") || !c.empty() || !c.edit())
                _exit(2);
            // One turn more than there are rows: at i == kRows only the kill point is checked,
            // which places it between the last insert and endEdit. For kRows + 1 no turn matches,
            // and the first byte comes from the call after endEdit.
            for (int i = 0; i <= kRows; ++i) {
                if (i == kp.afterRows) {
                    signalParent(ready[1]);
                    if (kp.stop)
                        blockForever(hold[0]);
                }
                if (i == kRows)
                    break;
                if (!c.insertRecord() || !c.setField("directory", newRows[i]))
                    _exit(3);
            }
            if (!c.endEdit())
                _exit(4);
            // A child that runs on may get here before the kill. It signals again, which nobody
            // reads, and waits, so that it still dies by the signal and not by a normal exit.
            signalParent(ready[1]);
            blockForever(hold[0]);
            _exit(0);
        }
        // Without this the parent itself would hold a write end of ready, and the read below would
        // hang instead of returning 0 when the child exits early.
        close(ready[1]);
        close(hold[0]);
        char b;
        ASSERT_EQ(read(ready[0], &b, 1), 1) << "the child failed before the kill point";
        kill(pid, SIGKILL);
        int status = 0;
        // Waiting also makes sure the child is gone and its file locks are released before the
        // table is opened again.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(ready[0]);
        close(hold[1]);
        ASSERT_TRUE(WIFSIGNALED(status));

        const bool committed = kp.afterRows > kRows;
        // The children that run on are left out: they may have committed by the time the signal
        // arrives, and then there is nothing to roll back.
        if (kp.stop && !committed) {
            EXPECT_TRUE(std::ifstream(path + "-journal").good()) << "a journal to roll back";
        }
        // The list binding or a cursor may be the first to meet the journal.
        Rows rows;
        // Odd points (1, 257, kRows - 1, kRows + 1) read through the list binding first. Even ones
        // leave rows empty here, so the cursor opens the file first and the list is read after it.
        if (kp.afterRows % 2)
            rows = f.column("dirs", "directory");
        TCursor c(f.host);
        ASSERT_TRUE(c.open(":Ostrel:DIRS.DB")) << "opens after the kill";
        c.close();
        if (rows.empty())
            rows = f.column("dirs", "directory");
        EXPECT_EQ(integrity(path), "ok");
        if (kp.stop) {
            // The size is compared on its own to give a short message; the rows are compared
            // inside EXPECT_TRUE so that a failure does not print 50000 of them.
            EXPECT_EQ(rows.size(), kRows);
            EXPECT_TRUE(rows == (committed ? newRows : oldRows))
                << (committed ? "a committed refill was lost" : "an unfinished refill left rows");
        } else {
            // Here the kill races with the refill, so either listing is right, but nothing in
            // between.
            EXPECT_TRUE(rows == oldRows || rows == newRows)
                << "a partial listing of " << rows.size() << " rows";
        }
        sawOld += rows == oldRows;
        sawNew += rows == newRows;
    }
    // Five points stop the child before its commit, so the old listing must turn up whatever the
    // timing of the others. The split printed below varies from run to run.
    EXPECT_GT(sawOld, 0);
    std::printf("killed refills: %d left the old listing, %d the new one\n", sawOld, sawNew);
}

// A writer with a tiny page cache spills into the file before its commit and
// dies: the file then holds part of the new rows, and only the journal
// beside it knows the old ones. Whichever comes first, the list binding or a
// cursor, must roll it back.
TEST(KilledRefill, HotJournalOfADeadWriterIsRolledBack) {
    for (bool bindingFirst : {true, false}) {
        SCOPED_TRACE(bindingFirst ? "readColumn first" : "cursor first");
        TableFixture f;
        f.create("DIRS.DB", {"directory"});
        const Rows oldRows = listing("C:\\OLD", 5000);
        ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", oldRows));
        const std::string path = f.path("DIRS.DB");
        pid_t pid = fork();
        ASSERT_GE(pid, 0) << "fork failed";
        if (pid == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            // The rows become (1, 'NEW1') to (5000, 'NEW5000'), far more than five cached pages
            // can hold. Results are not checked in the child; the parent's look for the journal
            // shows whether the transaction got under way.
            sqlite3_exec(db,
                         "PRAGMA cache_size = 5; BEGIN IMMEDIATE; DELETE FROM dirs;"
                         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                         "WHERE x < 5000) INSERT INTO dirs SELECT x, 'NEW' || x FROM c",
                         nullptr, nullptr, nullptr);
            kill(getpid(), SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        // A precondition: with no journal left behind, the reads below would prove nothing about a
        // rollback.
        ASSERT_TRUE(std::ifstream(path + "-journal").good());
        if (bindingFirst) {
            EXPECT_EQ(f.column("dirs", "directory"), oldRows);
        } else {
            TCursor c(f.host);
            ASSERT_TRUE(c.open(":Ostrel:DIRS.DB"));
            // Opening already stands on the first row, so no home is needed before this read.
            EXPECT_EQ(c.field("directory"), oldRows[0]);
        }
        EXPECT_FALSE(std::ifstream(path + "-journal").good()) << "rolled back";
        EXPECT_EQ(f.column("dirs", "directory"), oldRows);
        EXPECT_EQ(integrity(path), "ok");
        // The rollback is silent: the user gets no status line about it.
        EXPECT_TRUE(f.reported.empty());
    }
}

// A table file that is not plainly ours is only read, even where a dead
// writer's journal waits to be rolled back: rolling it back writes the
// file, so the file and the journal stay byte for byte as the writer left
// them, whichever reads first, the list binding or a cursor.
TEST(KilledRefill, HotJournalOfAFileNotPlainlyOursIsLeftAlone) {
    struct Kind {
        const char* what;
        std::function<void(TableFixture&, const std::string& path)> make;
    };
    const std::vector<Kind> kinds = {
        {"a second name elsewhere",
         [](TableFixture& f, const std::string& path) {
             // A hard link: both names lead to the same file, whose link count becomes two.
             ASSERT_EQ(::link(path.c_str(), (f.tmp.mkdir("user") + "/mine.db").c_str()), 0);
         }},
        {"another table beside ours",
         [](TableFixture&, const std::string& path) {
             ASSERT_TRUE(
                 rawExec(path, "CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES (1)"));
         }},
    };
    for (const Kind& kind : kinds) {
        for (bool bindingFirst : {true, false}) {
            SCOPED_TRACE(std::string(kind.what) + (bindingFirst ? ", readColumn" : ", a cursor"));
            TableFixture f;
            f.create("DIRS.DB", {"directory"});
            ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", listing("C:\\OLD", 5000)));
            const std::string path = f.path("DIRS.DB");
            // Done after the fill and before the writer starts, so the transaction that is cut
            // short begins on the file in this state.
            kind.make(f, path);
            pid_t pid = fork();
            ASSERT_GE(pid, 0) << "fork failed";
            if (pid == 0) {
                sqlite3* db = nullptr;
                sqlite3_open(path.c_str(), &db);
                sqlite3_exec(db,
                             "PRAGMA cache_size = 5; BEGIN IMMEDIATE; DELETE FROM dirs;"
                             "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                             "WHERE x < 5000) INSERT INTO dirs SELECT x, 'NEW' || x FROM c",
                             nullptr, nullptr, nullptr);
                kill(getpid(), SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status));
            const std::string journal = path + "-journal";
            ASSERT_TRUE(std::ifstream(journal).good());
            // Taken once the writer is dead and before anything of ours reads the table, so any
            // difference found later comes from that read.
            const FileSnapshot file = snapshot(path), left = snapshot(journal);

            // Nothing can be read without the rollback: the open fails and says why.
            std::string why;
            if (bindingFirst) {
                // Called directly, because the fixture's column() would record the expected
                // failure as a test failure.
                auto rows = readColumn(f.host, ":Ostrel:", "dirs", "directory");
                ASSERT_FALSE(rows.ok());
                why = rows.error().message();
            } else {
                TCursor c(f.host);
                EXPECT_FALSE(c.open(":Ostrel:DIRS.DB"));
                ASSERT_EQ(f.reported.size(), 1u);
                why = f.reported[0];
            }
            // Both ways of reading must give the same reason. The cursor is already destroyed
            // here, so the snapshots below also cover what its destructor does.
            EXPECT_NE(why.find("a change to it was cut short"), std::string::npos) << why;
            EXPECT_EQ(changes(file, snapshot(path)), "");
            EXPECT_EQ(changes(left, snapshot(journal)), "");
        }
    }
}

// A listing "P<n>-<round>" of kListRows rows, whole or not at all.
constexpr int kListRows = 20000;

// Takes the tag from the first row up to its first backslash, A2 from A2\000000\, and compares
// with the listing rebuilt from it. Rows mixed from two writers or rounds therefore fail. The size
// check comes first and also keeps rows[0] valid. A tag must not contain a backslash itself.
bool wholeListing(const Rows& rows) {
    if (rows.size() != kListRows)
        return false;
    std::string tag = rows[0].substr(0, rows[0].find('\\'));
    return rows == listing(tag, kListRows);
}

TEST(ConcurrentRefill, TwoProcessesWaitForEachOtherAndLeaveOneListing) {
    TableFixture f;
    f.create("DIRS.DB", {"directory"});
    // The reader may run before either writer commits, so the table has to hold a whole listing
    // from the start.
    ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", listing("I0", kListRows)));
    constexpr int kRounds = 4;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    // Forks a child that waits at the gate and exits with the result of body. Each child closes
    // its own copy of the write end first; otherwise it would keep the gate shut for itself and
    // the others.
    auto start = [&](const std::function<int()>& body) {
        pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            blockForever(gate[0]);
            _exit(body());
        }
        return pid;
    };
    auto writer = [&](const char* who) {
        // who is captured by value because the lambda outlives the call that made it. The exit
        // code carries step and round: 21 means an insert failed in round 1.
        return [&f, who] {
            for (int round = 0; round < kRounds; ++round) {
                TCursor c(f.host);
                if (!c.open(":Ostrel:DIRS.DB") || !c.empty() || !c.edit())
                    return 10 + round;
                for (const auto& r : listing(who + std::to_string(round), kListRows)) {
                    if (!c.insertRecord() || !c.setField("directory", r))
                        return 20 + round;
                }
                if (!c.endEdit())
                    return 30 + round;
            }
            return 0;
        };
    };
    // A third process reads all along: every read must be one whole listing.
    auto reader = [&f] {
        for (int i = 0; i < 40; ++i) {
            auto rows = readColumn(f.host, ":Ostrel:", "dirs", "directory");
            if (!rows || !wholeListing(*rows.value()))
                return 40;
        }
        return 0;
    };
    pid_t a = start(writer("A"));
    pid_t b = start(writer("B"));
    pid_t r = start(reader);
    close(gate[0]);
    // Closes the last write end, which lets all three children go at about the same time.
    close(gate[1]);
    for (pid_t pid : {a, b, r}) {
        ASSERT_GT(pid, 0) << "fork failed";
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10+: open, 20+: insert, 30+: commit failed in "
                                             "round n; 40: a read saw no whole listing";
    }
    Rows rows = f.column("dirs", "directory");
    // Each writer commits round 3 last, so whichever finishes last leaves A3 or B3. An earlier
    // round here would mean that a later commit was lost.
    EXPECT_TRUE(rows == listing("A" + std::to_string(kRounds - 1), kListRows) ||
                rows == listing("B" + std::to_string(kRounds - 1), kListRows));
    EXPECT_EQ(integrity(f.path("DIRS.DB")), "ok");
}

}  // namespace
}  // namespace trovix::testing
