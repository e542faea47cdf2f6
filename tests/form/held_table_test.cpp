// The form with a table that another program holds: each step waits one
// short budget in all, the status line names the table, nothing is written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "form/keyboard.h"
#include "form/live_updates.h"
#include "host/core/tables/wait.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

using std::chrono::nanoseconds;
using Rows = std::vector<std::string>;

class HeldTable : public ::testing::Test {
protected:
    void SetUp() override {
        h.dir.mkdir("c/DATA/SUB");
        h.dir.write("c/DATA/a.txt", "a");
        h.setDirsRows({"C:\\", "C:\\DATA\\"});
        detail::setTableWaitSleep([this](nanoseconds d) { stepWait += d; });
    }
    void TearDown() override {
        release();
        detail::setTableWaitSleep({});
    }

    // `BEGIN EXCLUSIVE` left open on the file, as in sqlite3 by hand.
    void hold(const std::string& file) {
        ASSERT_EQ(sqlite3_open((h.tablesDir + "/" + file).c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release() {
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        other = nullptr;
    }
    // Rows as another program writes them, so that none is remembered
    // from our own writes: a fresh process reads them from the file.
    void writeRowsElsewhere(const Rows& rows) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((h.tablesDir + "/DIRS.DB").c_str(), &db), SQLITE_OK);
        std::string sql = "DELETE FROM dirs;";
        for (const std::string& row : rows)
            sql += "INSERT INTO dirs (directory) VALUES ('" + row + "');";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // The time the last step spent waiting, taken afresh for the next one.
    nanoseconds waited() { return std::exchange(stepWait, nanoseconds(0)); }

    FormHarness h;
    sqlite3* other = nullptr;
    nanoseconds stepWait{0};
};

TEST_F(HeldTable, EachStepWaitsOneBudgetAndTheTableKeepsItsRows) {
    h.start();
    h.frontEnd.statusLines.clear();
    hold("DIRS.DB");

    h.doubleClickItem("pathsList", "C:\\DATA\\");
    EXPECT_GT(waited(), nanoseconds(0));
    EXPECT_LE(waited(), kTableWaitBudget);
    ASSERT_FALSE(h.frontEnd.statusLines.empty());
    const std::string line = h.frontEnd.statusLines.back();
    EXPECT_NE(line.find("DIRS.DB"), std::string::npos) << line;
    EXPECT_NE(line.find("its rows were kept"), std::string::npos) << line;
    // The path list still shows what the table holds.
    EXPECT_EQ(h.items("pathsList"), (Rows{"C:\\", "C:\\DATA\\"}));

    // Later steps wait again, each no more than its own budget.
    h.doubleClickItem("pathsList", "C:\\");
    const nanoseconds second = waited();
    EXPECT_GT(second, nanoseconds(0));
    EXPECT_LE(second, kTableWaitBudget);

    release();
    EXPECT_EQ(h.dirsRows(), (Rows{"C:\\", "C:\\DATA\\"}));
}

// F5 and the move to a start directory are steps of their own too.
TEST_F(HeldTable, ARefreshAndAStartDirectoryWaitOneBudgetEach) {
    h.start();
    ASSERT_TRUE(form::bindKeys(*h.trovix).ok());
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    waited();
    hold("DIRS.DB");
    h.form().keyPress(engine::KeyPress{engine::Key::F5, "", false, 0});
    EXPECT_GT(waited(), nanoseconds(0));
    EXPECT_LE(waited(), kTableWaitBudget);
    h.trovix->moveTo("C:\\DATA\\SUB\\");
    EXPECT_GT(waited(), nanoseconds(0));
    EXPECT_LE(waited(), kTableWaitBudget);
    release();
}

TEST_F(HeldTable, OpeningTheFormWaitsOneBudgetInAll) {
    hold("DIRS.DB");
    h.start();
    EXPECT_GT(waited(), nanoseconds(0));
    EXPECT_LE(waited(), kTableWaitBudget);
    release();
    EXPECT_EQ(h.dirsRows(), (Rows{"C:\\", "C:\\DATA\\"}));
}

// Held when the form opens: the path list is read as soon as the table can
// be, from the event loop and never waiting there, and the line says so.
TEST_F(HeldTable, AtTheStartThePathListIsReadOnceTheTableIsFree) {
    struct Case {
        const char* name;
        std::string startIn;  // "" for none
        Rows rows;
        std::string verzeichnis;
        Rows files;
    };
    const std::vector<Case> cases = {
        {"no start directory", "", {"C:\\", "C:\\DATA\\"}, "C:\\", {}},
        {"a start directory", "C:\\DATA\\", {"C:\\", "C:\\DATA\\SUB\\"}, "C:\\DATA\\", {"a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRowsElsewhere({"C:\\", "C:\\DATA\\"});
        h.useEventLoop();
        h.frontEnd.statusLines.clear();
        hold("DIRS.DB");
        form::FormOptions options;
        options.events = &h.loop;
        auto made = form::TrovixForm::create(*h.host, h.frontEnd, options);
        ASSERT_TRUE(made.ok());
        h.trovix = std::move(made).value();
        if (c.startIn.empty())
            h.trovix->open();
        else
            h.trovix->openAndMoveTo(c.startIn);
        form::LiveUpdates* live = h.trovix->liveUpdates();
        live->tableRetryMost = std::chrono::milliseconds(100);
        EXPECT_EQ(h.items("pathsList"), Rows{});
        waited();

        // Looked at while it is held: nothing is read, nothing waits.
        for (int i = 0; i < 5; ++i)
            h.loop.runOnce(std::chrono::milliseconds(100));
        EXPECT_EQ(h.items("pathsList"), Rows{});
        EXPECT_EQ(waited(), nanoseconds(0));

        release();
        const std::string told = ":Ostrel:DIRS.DB can be read again: the lists show its rows";
        ASSERT_TRUE(h.runUntil([&] { return h.lastStatus() == told; })) << h.lastStatus();
        EXPECT_EQ(h.items("pathsList"), c.rows);
        EXPECT_EQ(h.dirsRows(), c.rows);
        EXPECT_EQ(h.value("Verzeichnis"), c.verzeichnis);
        EXPECT_EQ(h.value("currPath"), c.verzeichnis);
        EXPECT_EQ(h.items("Dateilist"), c.files);
        // Said once, and nothing is looked at any more.
        h.loop.runOnce(std::chrono::milliseconds(300));
        EXPECT_EQ(std::count(h.frontEnd.statusLines.begin(), h.frontEnd.statusLines.end(), told),
                  1);
        h.trovix.reset();
    }
}

// A move while another program holds it: its listing is made once the
// table is free, and the lists then show the directory moved to.
TEST_F(HeldTable, AMoveMadeWhileItIsHeldIsListedOnceItIsFree) {
    h.useEventLoop();
    form::FormOptions options;
    options.events = &h.loop;
    h.start(options);
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    hold("DIRS.DB");
    h.doubleClickItem("pathsList", "C:\\");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\");
    EXPECT_EQ(h.items("pathsList"), (Rows{"C:\\", "C:\\DATA\\SUB\\"}));  // kept
    release();
    const Rows root = {"C:\\DATA\\", "C:\\WORK\\"};
    ASSERT_TRUE(h.runUntil([&] { return h.items("pathsList") == root; })) << h.lastStatus();
    EXPECT_EQ(h.dirsRows(), root);
    EXPECT_EQ(h.lastStatus(), ":Ostrel:DIRS.DB can be read again: the lists show its rows");
}

}  // namespace
}  // namespace trovix::testing
