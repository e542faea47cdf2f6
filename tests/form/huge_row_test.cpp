// A huge row in the directory table: the methods and the table keep it whole
// (only the screen shows less of it).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

TEST(HugeRow, StaysWholeInTheTableAndTheMethods) {
    FormHarness h("WORK");
    const std::string huge = "C:\\" + std::string(10 * 1024 * 1024, 'x') + "\\";
    h.setDirsRows({"C:\\", huge});
    h.start();
    h.clickItem("pathsList", huge);
    EXPECT_EQ(h.value("currPath"), huge);
    EXPECT_EQ(h.object("pathsList").list().value(), huge);
    EXPECT_EQ(h.dirsRows(), (std::vector<std::string>{"C:\\", huge}));
    // Its double-click takes the whole row, as any other, and finds that no
    // directory can bear such a name.
    const long num = h.num();
    h.doubleClickItem("pathsList", huge);
    EXPECT_EQ(h.num(), num);
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\");
    EXPECT_EQ(h.lastStatus(), "Cannot go to " + huge + ": " + std::strerror(ENAMETOOLONG));
    EXPECT_EQ(h.dirsRows(), (std::vector<std::string>{"C:\\", huge}));
}

}  // namespace
}  // namespace trovix::testing
