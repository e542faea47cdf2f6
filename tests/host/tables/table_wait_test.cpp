// A table that another program holds: every call of one event together
// waits a short budget, the front end draws before the first wait, and the
// table keeps its rows. Sleeps go to a clock of the test's own.
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/core/tables/wait.h"
#include "tests/host/tables/tcursor_fixture.h"

namespace trovix::testing {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

// Another program's connection holding the whole file, as `BEGIN
// EXCLUSIVE` left open in sqlite3 does: readers and writers are shut out.
class Holder {
public:
    explicit Holder(const std::string& file) {
        sqlite3_open(file.c_str(), &db_);
        held_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Holder() { release(); }
    void release() {
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
        db_ = nullptr;
    }
    bool held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

class TableWait : public ::testing::Test {
protected:
    void SetUp() override {
        f.create("DIRS.DB", {"directory"});
        // Written by another program, so that no rows of ours are remembered.
        ASSERT_TRUE(rawExec(f.path("DIRS.DB"),
                            "INSERT INTO dirs (directory) VALUES ('C:\\'), ('C:\\OLD\\')"));
        detail::setTableWaitSleep([this](nanoseconds d) {
            slept += d;
            events.push_back("sleep");
        });
        setTableWaitHook([this](const std::string& table) { events.push_back("draw " + table); });
    }
    void TearDown() override {
        detail::setTableWaitSleep({});
        setTableWaitHook({});
    }

    // A refill as the form makes it, then the list bound to the table.
    void refillAndBind() {
        TCursor c(f.host);
        c.open(":Ostrel:DIRS.DB");
        c.empty();
        c.edit();
        for (const char* row : {"C:\\", "C:\\NEW\\", "C:\\NEW\\SUB\\"}) {
            c.insertRecord();
            c.setField("directory", row);
        }
        c.endEdit();
        c.close();
        EXPECT_FALSE(readColumn(f.host, ":Ostrel:", "dirs", "directory").ok());
        TCursor again(f.host);
        again.open(":Ostrel:DIRS.DB");
        again.isEmpty();
    }

    TableFixture f;
    nanoseconds slept{0};
    std::vector<std::string> events;
};

TEST_F(TableWait, AnEventWaitsOneBudgetInAllAndTheTableKeepsItsRows) {
    Holder other(f.path("DIRS.DB"));
    ASSERT_TRUE(other.held());
    {
        TableEventScope event;
        refillAndBind();
        EXPECT_EQ(TableEventScope::waited(), slept);
    }
    // However many calls met the lock, together they waited the budget.
    EXPECT_GE(slept, kTableWaitBudget / 2);
    EXPECT_LE(slept, kTableWaitBudget);
    // The window was drawn once, before anything waited.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "draw :Ostrel:DIRS.DB");
    EXPECT_EQ(std::count(events.begin(), events.end(), "draw :Ostrel:DIRS.DB"), 1);
    // Which table, and that its rows were kept.
    ASSERT_FALSE(f.reported.empty());
    for (const std::string& line : f.reported) {
        EXPECT_NE(line.find("DIRS.DB"), std::string::npos) << line;
        EXPECT_NE(line.find("another program holds it; its rows were kept"), std::string::npos)
            << line;
    }
    other.release();
    EXPECT_EQ(f.column("dirs", "directory"), (std::vector<std::string>{"C:\\", "C:\\OLD\\"}));
}

TEST_F(TableWait, EachEventHasABudgetOfItsOwn) {
    Holder other(f.path("DIRS.DB"));
    for (int event = 1; event <= 3; ++event) {
        TableEventScope scope;
        refillAndBind();
        EXPECT_LE(TableEventScope::waited(), kTableWaitBudget);
        EXPECT_LE(slept, event * kTableWaitBudget);
        EXPECT_GT(slept, (event - 1) * kTableWaitBudget);
    }
    EXPECT_EQ(std::count(events.begin(), events.end(), "draw :Ostrel:DIRS.DB"), 3);
}

TEST_F(TableWait, ATableFreedWithinTheBudgetIsRefilled) {
    auto other = std::make_unique<Holder>(f.path("DIRS.DB"));
    // The other program lets go after a few of our sleeps.
    detail::setTableWaitSleep([&](nanoseconds d) {
        slept += d;
        if (slept > std::chrono::milliseconds(30))
            other.reset();
    });
    {
        TableEventScope event;
        ASSERT_TRUE(f.fill(":Ostrel:DIRS.DB", "directory", {"C:\\", "C:\\NEW\\"}));
    }
    EXPECT_EQ(f.column("dirs", "directory"), (std::vector<std::string>{"C:\\", "C:\\NEW\\"}));
    EXPECT_TRUE(f.reported.empty());
}

// A look whether the table is free again waits nothing and draws nothing;
// a scope inside it has no budget of its own.
TEST_F(TableWait, AScopeWithoutBudgetFailsAtOnce) {
    Holder other(f.path("DIRS.DB"));
    {
        TableEventScope look(std::chrono::milliseconds(0));
        TableEventScope inner;
        auto column = readColumn(f.host, ":Ostrel:", "dirs", "directory");
        ASSERT_FALSE(column.ok());
        EXPECT_TRUE(tableHeldElsewhere(column.error()));
    }
    EXPECT_EQ(slept, nanoseconds(0));
    EXPECT_TRUE(events.empty());
    other.release();
    TableEventScope look(std::chrono::milliseconds(0));
    auto column = readColumn(f.host, ":Ostrel:", "dirs", "directory");
    ASSERT_TRUE(column.ok());
    EXPECT_EQ(**column, (std::vector<std::string>{"C:\\", "C:\\OLD\\"}));
}

// Whether a table is held now, for reading and for a refill, by each lock
// another program may take; the look waits nothing and says nothing.
TEST_F(TableWait, ALookTellsWhatAnotherProgramsLockShutsOut) {
    struct Case {
        const char* lock;  // what the other program left open; "" for nothing
        bool read, write;  // held for a reader, held for a refill
    };
    const std::vector<Case> cases = {
        {"", false, false},
        {"BEGIN; SELECT * FROM dirs;", false, false},
        {"BEGIN IMMEDIATE;", false, true},
        {"BEGIN EXCLUSIVE;", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(f.path("DIRS.DB").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(tableHeldNow(f.host, ":Ostrel:DIRS.DB", false), c.read);
        EXPECT_EQ(tableHeldNow(f.host, ":Ostrel:dirs.db", true), c.write);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    EXPECT_FALSE(tableHeldNow(f.host, ":Ostrel:NONE.DB", true));  // missing is not held
    EXPECT_EQ(slept, nanoseconds(0));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(f.reported.empty());
    EXPECT_EQ(f.column("dirs", "directory"), (std::vector<std::string>{"C:\\", "C:\\OLD\\"}));
}

// A step names the tables it went on without, each once.
TEST_F(TableWait, AStepNamesTheTablesItWentOnWithout) {
    Holder other(f.path("DIRS.DB"));
    TableEventScope step;
    EXPECT_TRUE(TableEventScope::heldTables().empty());
    refillAndBind();
    EXPECT_EQ(TableEventScope::heldTables(),
              (std::vector<std::string>{":Ostrel:DIRS.DB", ":Ostrel:dirs.db"}));
}

TEST_F(TableWait, ACallOutsideAnyEventWaitsOnItsOwn) {
    Holder other(f.path("DIRS.DB"));
    EXPECT_FALSE(readColumn(f.host, ":Ostrel:", "dirs", "directory").ok());
    // Tools and tests outside the form wait longer, and draw nothing.
    EXPECT_GE(slept, seconds(5));
    EXPECT_LE(slept, seconds(11));
    EXPECT_EQ(std::count(events.begin(), events.end(), "draw :Ostrel:DIRS.DB"), 0);
}

}  // namespace
}  // namespace trovix::testing
