// A table that another program holds: the window is on the screen before
// the first wait, and its status line then names the table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "host/core/tables/wait.h"
#include "host/core/tables/tcursor.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

// The test itself never shows the window, so it can become visible only in the course of the open
// that has to wait.
TEST(HeldTableWindow, IsOnTheScreenBeforeTheFirstWaitAndNamesTheTable) {
    ensureApplication();
    TempDir tmp;
    const std::string tables = tmp.mkdir("tables");
    ASSERT_TRUE(createTable(tables + "/DIRS.DB", {"directory"}).ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((tables + "/DIRS.DB").c_str(), &other), SQLITE_OK);
    // This transaction stays open until the ROLLBACK below, after the cursor's scope has ended, so
    // the table is held for the whole open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    Settings settings;
    settings.aliases["OSTREL"] = tables;
    Host host(settings, "/");
    qt::FormWindow window(host, nullptr);
    ASSERT_FALSE(window.isVisible());
    int waits = 0, waitsWhileHidden = 0;
    // Called in place of the sleep, this returns at once and samples the window at each wait:
    // hidden adds 1, visible adds 0.
    detail::setTableWaitSleep([&](std::chrono::nanoseconds) {
        ++waits;
        waitsWhileHidden += !window.isVisible();
    });
    {
        TableEventScope event;
        TCursor cursor(host);
        cursor.open(":Ostrel:DIRS.DB");
    }
    // The hook refers to the local counters and window, so it must not outlive them.
    detail::setTableWaitSleep({});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // With no wait at all, the zero checked next would prove nothing.
    EXPECT_GT(waits, 0);
    EXPECT_EQ(waitsWhileHidden, 0);
    const std::string line = window.statusText().toStdString();
    EXPECT_NE(line.find("DIRS.DB"), std::string::npos) << line;
    EXPECT_NE(line.find("its rows were kept"), std::string::npos) << line;
}

}  // namespace
}  // namespace trovix::testing
