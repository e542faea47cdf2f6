// Broken files in place of DIRS.DB or files.db: the form opens and moves
// about, the status line says what is wrong, nothing crashes or hangs, and
// the file (and a link's target) stays byte for byte as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "host/core/tables/tcursor.h"
#include "host/core/text/text.h"
#include "tests/form/harness.h"
#include "tests/reliability/reliability_support.h"

namespace trovix::testing {
namespace {

struct Broken {
    const char* name;
    // Puts the broken file at `path`; `user` is a directory outside the tables.
    std::function<void(const std::string& path, const std::string& user)> make;
    const char* reason;  // what the status line must say
};

std::string tableOf(const std::string& path) {
    return toLowerAscii(path).ends_with("dirs.db") ? "dirs" : "files";
}

std::vector<Broken> brokenKinds() {
    auto fullTable = [](const std::string& path) {
        std::filesystem::remove(path);
        const std::string field = toLowerAscii(path).ends_with("dirs.db") ? "directory" : "Files";
        ASSERT_TRUE(createTable(path, {field}).ok());
        std::string sql =
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
            "WHERE x < 5000) INSERT INTO " +
            std::string(field == "directory" ? "dirs" : "files") +
            " SELECT x, 'C:\\A LONG ROW ' || x FROM c";
        ASSERT_TRUE(sqlExec(path, sql));
    };
    return {
        {"TextFile",
         [](const std::string& p, const std::string&) { writeBytes(p, "C:\\DATA\\\nC:\\\n"); },
         "not a database"},
        {"ZeroBytes", [](const std::string& p, const std::string&) { writeBytes(p, ""); },
         "empty file"},
        {"Directory",
         [](const std::string& p, const std::string&) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
             writeBytes(p + "/inside", "x");
         },
         "is a directory"},
        {"TruncatedTable",
         [fullTable](const std::string& p, const std::string&) {
             fullTable(p);
             ASSERT_EQ(truncate(p.c_str(), std::filesystem::file_size(p) / 2 / 4096 * 4096), 0);
         },
         "truncated"},
        {"ReadOnlyTable",
         [fullTable](const std::string& p, const std::string&) {
             fullTable(p);
             ASSERT_EQ(chmod(p.c_str(), 0444), 0);
         },
         "read-only"},
        {"SymlinkToUserFile",
         [fullTable](const std::string& p, const std::string& user) {
             // A user's own table of the same shape: the most tempting target.
             const std::string target = user + "/" + std::filesystem::path(p).filename().string();
             fullTable(target);
             std::filesystem::remove(p);
             ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0);
         },
         "symbolic link"},
        {"HardLinkToUserFile",
         [fullTable](const std::string& p, const std::string& user) {
             const std::string target = user + "/" + std::filesystem::path(p).filename().string();
             fullTable(target);
             std::filesystem::remove(p);
             ASSERT_EQ(link(target.c_str(), p.c_str()), 0);
         },
         "hard links"},
        // Our table with something of another program's beside it: writing
        // would run its trigger or break what it relies on.
        {"TableWithTrigger",
         [fullTable](const std::string& p, const std::string&) {
             fullTable(p);
             const std::string table = tableOf(p);
             ASSERT_TRUE(sqlExec(p, "CREATE TABLE log (x); CREATE TRIGGER keep AFTER DELETE ON " +
                                        table + " BEGIN INSERT INTO log VALUES (old.seq); END"));
         },
         "more than a Trovix table"},
        {"TableWithView",
         [fullTable](const std::string& p, const std::string&) {
             fullTable(p);
             ASSERT_TRUE(sqlExec(p, "CREATE VIEW everything AS SELECT * FROM " + tableOf(p)));
         },
         "more than a Trovix table"},
        {"TableBesideAnother",
         [fullTable](const std::string& p, const std::string&) {
             fullTable(p);
             ASSERT_TRUE(sqlExec(p, "CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES ('n')"));
         },
         "more than a Trovix table"},
        {"TableWithIndex",
         [fullTable](const std::string& p, const std::string&) {
             fullTable(p);
             ASSERT_TRUE(sqlExec(p, "CREATE INDEX byValue ON " + tableOf(p) + " (seq DESC)"));
         },
         "more than a Trovix table"},
        {"Fifo",
         [](const std::string& p, const std::string&) {
             std::filesystem::remove(p);
             ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
         },
         "not a regular file"},
        {"OtherProgramsDatabase",
         [](const std::string& p, const std::string&) {
             std::filesystem::remove(p);
             ASSERT_TRUE(sqlExec(p, "CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
         },
         "not a Trovix table"},
    };
}

// Everything a user does in one sitting, on the machine as it is; gives
// the status lines, one per line.
std::string useTheForm(FormHarness& h) {
    alarm(60);  // a hang counts as a crash
    h.start();
    h.doubleClick("drivesList", 1);
    h.trovix->moveTo("C:\\DATA\\");
    h.typePattern("*.TXT");
    h.doubleClick("pathsList", 1);
    h.click("Dateilist", 1);
    h.start();  // and a second start on what the first left
    std::string out;
    for (const auto& l : h.frontEnd.statusLines)
        out += l + "\n";
    return out;
}

struct Tally {
    long cases = 0, modified = 0, crashes = 0;
};
Tally tally;

class BrokenTables : public ::testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(BrokenTables, FormOpensReportsAndLeavesTheFileAlone) {
    const std::string table = std::get<0>(GetParam());
    const bool asNobody = std::get<1>(GetParam());
    if (asNobody && geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    if (asNobody && !canBecomeNobody())
        GTEST_SKIP() << "changing the user id is refused here";
    for (const Broken& kind : brokenKinds()) {
        SCOPED_TRACE(std::string(kind.name) + " as " + table);
        FormHarness h;
        h.dir.write("c/DATA/README.TXT", "r");
        const std::string user = h.dir.mkdir("home/user");
        const std::string path = h.tablesDir + "/" + table;
        kind.make(path, user);
        std::optional<ParentsOpened> opened;
        if (asNobody) {
            // The whole machine belongs to an ordinary user, so that the
            // read-only bits mean what they say.
            opened.emplace(h.dir.path());
            for (const auto& e : std::filesystem::recursive_directory_iterator(h.dir.path()))
                lchown(e.path().c_str(), 65534, 65534);
            lchown(h.dir.path().c_str(), 65534, 65534);
        }
        const FileSnapshot before = snapshot(path);
        const std::string target = user + "/" + table;
        const FileSnapshot targetBefore = snapshot(target);
        ASSERT_TRUE(before.exists);

        const std::string lines = inChild([&] { return useTheForm(h); }, asNobody);
        ++tally.cases;
        if (lines.starts_with("crashed")) {
            ++tally.crashes;
            ADD_FAILURE() << lines;
            continue;
        }
        const std::string lower = toLowerAscii(lines);
        EXPECT_NE(lower.find(toLowerAscii(":Ostrel:" + table)), std::string::npos)
            << "no status line names the table:\n"
            << lines;
        EXPECT_NE(lines.find(kind.reason), std::string::npos)
            << "no status line says \"" << kind.reason << "\":\n"
            << lines;
        // The other table shares the directory and is refilled, its journal
        // coming and going: the directory's names must stay, not its mtime.
        const std::string changed = changes(before, snapshot(path), false);
        const std::string targetChanged = changes(targetBefore, snapshot(target));
        tally.modified += !changed.empty() || !targetChanged.empty();
        EXPECT_EQ(changed, "") << "the broken file or its directory changed";
        EXPECT_EQ(targetChanged, "") << "a link's target or its directory changed";
    }
}

INSTANTIATE_TEST_SUITE_P(InPlaceOf, BrokenTables,
                         ::testing::Combine(::testing::Values("DIRS.DB", "files.db"),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param);
                             name = name.substr(0, name.find('.'));
                             return name + (std::get<1>(info.param) ? "_AsOrdinaryUser"
                                                                    : "_AsRunningUser");
                         });

// The figures for the whole suite, printed once it has run.
class TallyPrinter : public ::testing::Environment {
public:
    void TearDown() override {
        if (tally.cases > 0)
            std::printf("broken tables: %ld cases, files modified %ld, crashes %ld\n", tally.cases,
                        tally.modified, tally.crashes);
    }
};
const auto* const kTallyPrinter = ::testing::AddGlobalTestEnvironment(new TallyPrinter);

}  // namespace
}  // namespace trovix::testing
