// Names in host paths, and finding an entry by a name given in any case.
#include "host/core/paths/host_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::TempDir;

TEST(HostNames, LastNameAndJoin) {
    EXPECT_EQ(lastName("/data/DIRS.DB"), "DIRS.DB");
    EXPECT_EQ(lastName("DIRS.DB"), "DIRS.DB");
    EXPECT_EQ(lastName("/data/"), "");
    EXPECT_EQ(lastName("/"), "");
    EXPECT_EQ(joinHost("/data", "x"), "/data/x");
    EXPECT_EQ(joinHost("/data/", "x"), "/data/x");
    EXPECT_EQ(joinHost("/", "x"), "/x");
}

bool regularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(FindIgnoringCase, ExactFirstThenTheFirstFittingNameInByteOrder) {
    TempDir t;
    t.write("Win.ini");
    t.write("WIN.INI");
    t.write("win.INI");
    t.write("people.dbt");
    t.mkdir("MEMO.DBT");
    t.write("memo.DBT");
    t.mkdir("Sub");
    ASSERT_EQ(::symlink("nowhere", (t / "Dangling").c_str()), 0);
    struct Case {
        std::string name;
        bool regularOnly;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"win.INI", false, "win.INI"},  // the exact name, though others sort first
        {"win.ini", false, "WIN.INI"},  // else the first in byte order
        {"PEOPLE.DBT", false, "people.dbt"},
        {"memo.dbt", false, "MEMO.DBT"},  // of any kind
        {"memo.dbt", true, "memo.DBT"},   // the first that fits
        {"MEMO.DBT", true, "memo.DBT"},   // even past the exact name
        {"SUB", true, std::nullopt},
        {"dangling", false, "Dangling"},  // a dangling link is there
        {"missing", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const EntryFits fits = c.regularOnly ? EntryFits(regularFile) : EntryFits();
        EXPECT_EQ(findIgnoringCase(t.path(), c.name, fits), c.want)
            << c.name << (c.regularOnly ? " (regular files)" : "");
    }
    EXPECT_EQ(findIgnoringCase(t / "no-such-dir", "x"), std::nullopt);
}

}  // namespace
}  // namespace trovix
