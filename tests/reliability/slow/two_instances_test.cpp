// Two Trovix instances on one alias navigating at once, while a third
// program reads the tables: no failure reaches either user, and no read
// ever sees a table that mixes two listings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "tests/reliability/reliability_support.h"

namespace trovix::testing {
namespace {

long envCount(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

constexpr int kEntries = 2000;

// c/<NAME> with kEntries subdirectories and files named after it, so that
// every listing can be told from every other.
std::pair<Rows, Rows> makeDirectory(Machine& m, const std::string& name) {
    const std::string dir = m.dir.mkdir("c/" + name);
    Rows dirs = {"C:\\"}, files;
    char entry[64];
    for (int i = 0; i < kEntries; ++i) {
        std::snprintf(entry, sizeof entry, "%s-d%04d", name.c_str(), i);
        ::mkdir((dir + "/" + entry).c_str(), 0755);
        dirs.push_back("C:\\" + name + "\\" + entry + "\\");
        std::snprintf(entry, sizeof entry, "%s-f%04d.txt", name.c_str(), i);
        writeBytes(dir + "/" + entry, "");
        files.push_back(entry);
    }
    return {dirs, files};
}

struct DriverRun {
    long navigations = 0, worstUs = 0, failures = 0;
    long mixedWindows = 0;  // moves after which the window showed two listings
    std::vector<long> timesUs;
};

// Reads a driver to its end: every "status" or "box" line is a failure the
// user would have seen.
DriverRun follow(Driver& d) {
    DriverRun r;
    while (auto l = d.line(300000)) {
        if (l->starts_with("status") || l->starts_with("box")) {
            ++r.failures;
            ADD_FAILURE() << "pid " << d.pid() << ": " << *l;
        } else if (l->starts_with("mixed ")) {
            ++r.mixedWindows;
            ADD_FAILURE() << "pid " << d.pid() << ": the window shows two listings after " << *l;
        } else if (l->starts_with("end ")) {
            long us = std::atol(l->substr(l->rfind(' ') + 1).c_str());
            r.timesUs.push_back(us);
            r.worstUs = std::max(r.worstUs, us);
            ++r.navigations;
        }
    }
    const int status = d.wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ++r.failures;
        ADD_FAILURE() << "pid " << d.pid() << " ended with status " << status;
    }
    return r;
}

long median(std::vector<long> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TEST(TwoInstances, NavigateAtOnceWithoutFailuresOrMixedTables) {
    const long navigations = envCount("TROVIX_REFILLS", 200);
    Machine m;
    std::map<std::string, std::pair<Rows, Rows>> listings;
    for (const char* name : {"P1", "Q1", "P2", "Q2"})
        listings[name] = makeDirectory(m, name);
    const Rows startUp = {"C:\\"};
    auto args = [&](const char* x, const char* y, long count) {
        return std::vector<std::string>{"--config",
                                        m.config,
                                        "--rounds",
                                        std::to_string(count / 2),
                                        std::string("C:\\") + x + "\\",
                                        std::string("C:\\") + y + "\\"};
    };

    // One instance alone, for the usual time of a navigation.
    DriverRun solo;
    {
        Driver d(args("P1", "Q1", 20), m.workDir);
        solo = follow(d);
    }
    ASSERT_EQ(solo.failures, 0);

    std::atomic<bool> running{true};
    long reads = 0, mixed = 0;
    std::map<std::string, long> seen;  // whole listings the reader met, by directory
    std::thread reader([&] {
        while (running) {
            auto dirs = sqlRows(m.table("DIRS.DB"), "dirs", "directory");
            auto files = sqlRows(m.table("files.db"), "files", "Files");
            ++reads;
            // An empty DIRS.DB is never a listing: only a refill that
            // committed its emptying on its own leaves one. files.db is
            // empty after a start, as the working directory holds no file.
            bool dirsWhole = dirs && *dirs == startUp;
            bool filesWhole = files && files->empty();
            for (const auto& [name, l] : listings) {
                if (dirs && *dirs == l.first) {
                    dirsWhole = true;
                    ++seen[name];
                }
                filesWhole = filesWhole || (files && *files == l.second);
            }
            if (!dirsWhole || !filesWhole) {
                ++mixed;
                ADD_FAILURE() << "a mixed or unreadable table: DIRS.DB "
                              << (dirs ? dirs->size() : 0) << " rows, files.db "
                              << (files ? files->size() : 0) << " rows";
            }
        }
    });
    Driver one(args("P1", "Q1", navigations), m.workDir);
    Driver two(args("P2", "Q2", navigations), m.workDir);
    DriverRun first, second;
    std::thread followSecond([&] { second = follow(two); });
    first = follow(one);
    followSecond.join();
    running = false;
    reader.join();

    EXPECT_EQ(first.navigations, navigations);
    EXPECT_EQ(second.navigations, navigations);
    EXPECT_EQ(first.failures + second.failures, 0);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(first.mixedWindows + second.mixedWindows, 0);
    // Both instances' listings came and went while the other ran.
    EXPECT_GT(seen["P1"] + seen["Q1"], 0);
    EXPECT_GT(seen["P2"] + seen["Q2"], 0);
    EXPECT_EQ(integrity(m.table("DIRS.DB")), "ok");
    EXPECT_EQ(integrity(m.table("files.db")), "ok");
    std::printf(
        "navigations %ld + %ld (%ld table refills), failures %ld, reads %ld, mixed %ld, "
        "windows with two listings %ld\n",
        first.navigations, second.navigations, 2 * (first.navigations + second.navigations),
        first.failures + second.failures, reads, mixed, first.mixedWindows + second.mixedWindows);
    std::printf("navigation alone: median %.1f ms; at once: median %.1f ms, worst %.1f ms\n",
                median(solo.timesUs) / 1000.0,
                median([&] {
                    auto all = first.timesUs;
                    all.insert(all.end(), second.timesUs.begin(), second.timesUs.end());
                    return all;
                }()) /
                    1000.0,
                std::max(first.worstUs, second.worstUs) / 1000.0);
}

}  // namespace
}  // namespace trovix::testing
