// Trovix killed with SIGKILL at random moments while it refills tables of
// 50,000 rows: afterwards every table passes SQLite's check, opens in
// Trovix, and holds the old listing, the new one or the start-up one, never
// a part. An empty DIRS.DB would be a refill that committed its emptying on
// its own; only files.db may be empty, as the start-up directory holds no file.
// The same again for a start that moves into a directory at once, as
// `trovix --start DIR` does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "host/core/tables/tcursor.h"
#include "tests/reliability/reliability_support.h"

namespace trovix::testing {
namespace {

using Clock = std::chrono::steady_clock;

long envCount(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

constexpr int kRows = 50000;

// c/<letter> with kRows subdirectories and kRows files, all named after it.
void makeBigDirectory(Machine& m, const std::string& letter) {
    const std::string dir = m.dir.mkdir("c/" + letter);
    char name[32];
    for (int i = 0; i < kRows; ++i) {
        std::snprintf(name, sizeof name, "/d%05d", i);
        ::mkdir((dir + name).c_str(), 0755);
        std::snprintf(name, sizeof name, "/%s%05d.txt", letter.c_str(), i);
        writeBytes(dir + name, "");
    }
}

struct Listing {
    Rows dirs, files;
};

Listing listingOf(const std::string& letter) {
    Listing l;
    l.dirs.push_back("C:\\");
    char name[64];
    for (int i = 0; i < kRows; ++i) {
        std::snprintf(name, sizeof name, "C:\\%s\\d%05d\\", letter.c_str(), i);
        l.dirs.push_back(name);
        std::snprintf(name, sizeof name, "%s%05d.txt", letter.c_str(), i);
        l.files.push_back(name);
    }
    return l;
}

const char* kindOf(const Rows& rows, const Rows& a, const Rows& b, const Rows& startUp) {
    if (rows == a)
        return "A";
    if (rows == b)
        return "B";
    if (rows == startUp)
        return "start-up";
    return nullptr;
}

// Where a kill falls, taken from the driver's own progress lines: during the
// start (stage 0) or inside navigation stage - 1, at a random share of the
// time that stage took when a run last reported it whole.
struct KillPoint {
    int stage = 0;
    double share = 0;
};
constexpr int kStages = 4;  // the start and three navigations

// What each stage took, in microseconds, as the driver reports it: the
// start by "open <us>", navigation n by "end <n> <us>".
struct StageTimes {
    long us[kStages] = {};
    void note(const std::string& line) {
        long n = 0, t = 0;
        if (std::sscanf(line.c_str(), "open %ld", &t) == 1)
            us[0] = t;
        else if (std::sscanf(line.c_str(), "end %ld %ld", &n, &t) == 2 && n >= 0 &&
                 n < kStages - 1)
            us[n + 1] = t;
    }
};

// `start`: the driver's start moves into that directory first.
void killAndCheck(const std::string& start) {
    const long kills = envCount("TROVIX_KILLS", 100);
    Machine m;
    makeBigDirectory(m, "A");
    makeBigDirectory(m, "B");
    const Listing a = listingOf("A"), b = listingOf("B");
    const Rows startUp = {"C:\\"};  // the working directory c/work has no subdirectory
    const std::string dirsDb = m.table("DIRS.DB"), filesDb = m.table("files.db");
    // A to B and back: every table goes from each listing to the other.
    std::vector<std::string> args = {"--config", m.config,  "--rounds", "1",
                                     "C:\\A\\",  "C:\\B\\", "C:\\A\\"};
    if (!start.empty())
        args.insert(args.begin() + 2, {"--start", start});

    // Runs to their end report what each stage takes; the second, which
    // starts on full tables as every later run does, counts.
    StageTimes times;
    for (int run = 0; run < 2; ++run) {
        Driver d(args, m.workDir);
        ASSERT_TRUE(d.waitFor("done")) << "the driver did not finish";
        ASSERT_EQ(d.wait(), 0);
        for (const auto& l : d.lines) {
            ASSERT_FALSE(l.starts_with("status")) << l;
            times.note(l);
        }
    }
    ASSERT_EQ(sqlRows(dirsDb, "dirs", "directory"), a.dirs);
    ASSERT_EQ(sqlRows(filesDb, "files", "Files"), a.files);

    const unsigned seed = static_cast<unsigned>(envCount("TROVIX_KILL_SEED", 7));
    std::printf("kill seed %u (TROVIX_KILL_SEED)\n", seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> stageOf(0, kStages - 1);
    std::uniform_real_distribution<double> shareOf(0.0, 1.0);
    long partial = 0, unsound = 0, refused = 0, statusLines = 0, inRefill = 0, journals = 0;
    std::map<std::string, long> seen;
    for (long k = 0; k < kills; ++k) {
        const KillPoint at{stageOf(rng), shareOf(rng)};
        SCOPED_TRACE("kill " + std::to_string(k) + " in stage " + std::to_string(at.stage));
        {
            Driver d(args, m.workDir);
            auto deadline = Clock::now();
            std::string last = "(nothing)";
            bool finished = false;
            auto take = [&](const std::string& l) {
                last = l;
                finished = finished || l.starts_with("done");
                times.note(l);
                if (l.starts_with("status")) {
                    ++statusLines;
                    ADD_FAILURE() << l;
                }
            };
            // Navigation n starts with its "begin <n>" line.
            const std::string begin = "begin " + std::to_string(at.stage - 1) + " ";
            while (at.stage > 0 && !finished && !last.starts_with(begin)) {
                auto l = d.line();
                if (!l)
                    break;
                take(*l);
            }
            deadline = Clock::now() + std::chrono::microseconds(static_cast<long>(
                                          at.share * static_cast<double>(times.us[at.stage])));
            while (Clock::now() < deadline && !finished) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                auto l = d.line(static_cast<int>(left.count()) + 1);
                if (!l)
                    continue;
                take(*l);
            }
            d.kill();
            const int status = d.wait();
            inRefill += last.starts_with("begin");
            if (!WIFSIGNALED(status) && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                ADD_FAILURE() << "the driver failed with status " << status;
        }
        for (const std::string& file : {dirsDb, filesDb}) {
            struct stat st;
            journals += ::stat((file + "-journal").c_str(), &st) == 0 && st.st_size > 0;
        }
        // Trovix reads first after half the kills, another program after the rest:
        // whichever meets what the dead writer left must make it whole.
        Rows dirs, files;
        if (k % 2 == 0) {
            auto host = m.host();
            auto d = readColumn(*host, ":Ostrel:", "dirs", "directory");
            auto f = readColumn(*host, ":Ostrel:", "files", "Files");
            if (!d || !f) {
                ++refused;
                ADD_FAILURE() << "Trovix cannot read the tables: "
                              << (d ? f.error().message() : d.error().message());
                continue;
            }
            dirs = **d;
            files = **f;
            EXPECT_EQ(sqlRows(dirsDb, "dirs", "directory"), dirs);
            EXPECT_EQ(sqlRows(filesDb, "files", "Files"), files);
        } else {
            auto d = sqlRows(dirsDb, "dirs", "directory");
            auto f = sqlRows(filesDb, "files", "Files");
            ASSERT_TRUE(d && f) << "the tables do not read as SQLite tables";
            dirs = *d;
            files = *f;
        }
        for (const std::string& file : {dirsDb, filesDb}) {
            const std::string answer = integrity(file);
            if (answer != "ok") {
                ++unsound;
                ADD_FAILURE() << file << ": " << answer;
            }
        }
        const char* dirsKind = kindOf(dirs, a.dirs, b.dirs, startUp);
        const char* filesKind = kindOf(files, a.files, b.files, Rows{});  // c/work has no file
        if (!dirsKind || !filesKind) {
            ++partial;
            ADD_FAILURE() << "a partial table: DIRS.DB " << dirs.size() << " rows, files.db "
                          << files.size() << " rows";
            continue;
        }
        ++seen[std::string("dirs ") + dirsKind];
        ++seen[std::string("files ") + filesKind];
    }

    // The tables the last kill left open in Trovix as they are.
    {
        Driver d({"--config", m.config}, m.workDir);
        ASSERT_TRUE(d.waitFor("done"));
        for (const auto& l : d.lines) {
            if (l.starts_with("status")) {
                ++statusLines;
                ADD_FAILURE() << l;
            }
        }
    }
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(unsound, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(statusLines, 0);
    // Three stages of four are navigations: most kills land inside one.
    if (kills >= 20) {
        EXPECT_GT(inRefill, kills / 2);
    }
    std::printf(
        "kills %ld (%ld inside a navigation, %ld journals left to roll back), partial "
        "tables %ld, unsound %ld, status lines %ld\n",
        kills, inRefill, journals, partial, unsound, statusLines);
    for (const auto& [what, count] : seen)
        std::printf("  %s: %ld\n", what.c_str(), count);
}

TEST(KilledTrovix, EveryTableHoldsAWholeListingAfterEachKill) {
    killAndCheck("");
}

// The start's move refills the file table in its own transaction, without
// emptying it first: killed in that start, it holds the last listing.
TEST(KilledTrovix, EveryTableHoldsAWholeListingAfterEachKillOfAStartThatMoves) {
    killAndCheck("C:\\B\\");
}

}  // namespace
}  // namespace trovix::testing
