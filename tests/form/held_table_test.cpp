// The form with a table that another program holds: each step waits one
// short budget in all, the status line names the table, nothing is written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "form/keyboard.h"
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

}  // namespace
}  // namespace trovix::testing
