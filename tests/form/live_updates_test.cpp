// The lists following changes on disk, and the drives following the mounted
// volumes, on real directories and a mount table that changes.
#include "form/live_updates.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "form/keyboard.h"
#include "form/methods.h"
#include "host/core/files/mounts.h"
#include "tests/form/harness.h"
#include "tests/support/in_child.h"

namespace trovix::testing {
namespace {

using Rows = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

bool has(const Rows& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// Fixture for the tests on C:\DATA\. The directory table starts with that one row, so each test
// can open it from pathsList with one double click. The form itself is made in start(), so a
// derived fixture can first set up drives and options.
class LiveLists : public ::testing::Test {
protected:
    LiveLists() : h("WORK") {
        h.dir.mkdir("c/DATA/SUB");
        h.dir.mkdir("c/DATA/TOOLS");
        h.dir.write("c/DATA/notes.txt", "n");
        h.dir.write("c/DATA/README.TXT", "r");
        h.setDirsRows({"C:\\DATA\\"});
        h.useEventLoop();
    }
    // ASSERT_NE needs a void function, so this is a helper and not part of the constructor. Each
    // test must call it before it uses `live`, which is null until then.
    void start(form::FormOptions options = {}) {
        options.events = &h.loop;
        h.start(std::move(options));
        live = h.trovix->liveUpdates();
        ASSERT_NE(live, nullptr);
    }
    std::string selected(const std::string& list) { return h.object(list).list().value(); }

    // `live` is borrowed from h.trovix and is not deleted here.
    FormHarness h;
    form::LiveUpdates* live = nullptr;
};

TEST_F(LiveLists, AFileMadeAndRemovedComesAndGoesAndTheSelectionsStay) {
    start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.clickItem("Dateilist", "README.TXT");
    h.clickItem("pathsList", "C:\\DATA\\TOOLS\\");
    const long num = h.num();

    h.dir.write("c/DATA/added.txt", "a");
    ASSERT_TRUE(h.runUntil([&] { return has(h.items("Dateilist"), "added.txt"); }));
    EXPECT_EQ(h.filesRows(), (Rows{"added.txt", "notes.txt", "README.TXT"}));
    EXPECT_EQ(selected("Dateilist"), "README.TXT");
    EXPECT_EQ(selected("pathsList"), "C:\\DATA\\TOOLS\\");
    EXPECT_EQ(h.value("currPath"), "C:\\DATA\\TOOLS\\");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_EQ(h.num(), num + 1);  // as F5 counts

    // Both changes are made before the loop runs again. The wait below is for the file alone, so
    // the new directory is expected to be in the tables by the time the file has left the list.
    h.dir.mkdir("c/DATA/NEW");
    std::filesystem::remove(h.cRoot + "/DATA/README.TXT");
    ASSERT_TRUE(h.runUntil([&] { return !has(h.items("Dateilist"), "README.TXT"); }));
    EXPECT_EQ(h.dirsRows(),
              (Rows{"C:\\", "C:\\DATA\\NEW\\", "C:\\DATA\\SUB\\", "C:\\DATA\\TOOLS\\"}));
    EXPECT_EQ(h.items("pathsList"), h.dirsRows());
    EXPECT_EQ(h.filesRows(), (Rows{"added.txt", "notes.txt"}));
    // The file that was selected is gone: the first one is, as after F5.
    EXPECT_EQ(h.object("Dateilist").list().selection(), 1);
    // The selection follows the text of the row and not its position: NEW is sorted in above it,
    // so TOOLS goes from row 3 to row 4 and stays selected.
    EXPECT_EQ(selected("pathsList"), "C:\\DATA\\TOOLS\\");
}

TEST_F(LiveLists, ABurstRefreshesAtMostOnceASecondAndOnceAfterItEnds) {
    start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    const long before = live->refreshes();
    // 10,000 files, made over about two seconds by another program.
    std::atomic<bool> done{false};
    // Taken before the writer starts, so the measured time covers every refresh the burst can
    // cause and the limit below is not too tight.
    const Clock::time_point began = Clock::now();
    // The writer pauses 100 ms after each 500 files: 10000 / 500 = 20 pauses, so about 2 seconds
    // of sleeping plus the time for the writes. That is long enough for several refreshes to fall
    // inside the burst.
    std::jthread writer([&] {
        for (int i = 0; i < 10000; ++i) {
            h.dir.write("c/DATA/burst" + std::to_string(i) + ".dat", "");
            if (i % 500 == 499)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        done = true;
    });
    std::vector<Clock::time_point> refreshed;
    long seen = before;
    const bool complete = h.loop.runUntil(
        [&] {
            // The condition doubles as a probe: each time the loop asks it, a changed counter is
            // noted with the current time. The times are therefore those of the check, slightly
            // later than the refresh itself.
            if (live->refreshes() != seen) {
                seen = live->refreshes();
                refreshed.push_back(Clock::now());
            }
            // 10002 is the burst's 10000 files plus notes.txt and README.TXT. `done` is asked too,
            // so the wait cannot end while the writer still runs.
            return done && h.object("Dateilist").list().count() == 10002;
        },
        std::chrono::seconds(60));
    // Joined before the first assertion that can leave the test, since the thread uses `done` and
    // the fixture by reference.
    writer.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    ASSERT_TRUE(complete) << h.object("Dateilist").list().count();
    EXPECT_EQ(h.filesRows().size(), 10002u);
    // Without at least one recorded refresh, both the limit and the loop over the gaps would pass
    // without testing anything.
    ASSERT_FALSE(refreshed.empty());
    RecordProperty("refreshes", static_cast<int>(refreshed.size()));
    RecordProperty("milliseconds", static_cast<int>(seconds * 1000));
    // One refresh a second, with room for one at the start and one after the end: a run of 3.4
    // seconds may have 5 refreshes but not 6. The gaps below are held to 900 ms instead of a full
    // second because the recorded times lag the refreshes unevenly.
    EXPECT_LE(static_cast<double>(refreshed.size()), seconds + 2) << seconds << " s";
    for (std::size_t i = 1; i < refreshed.size(); ++i)
        EXPECT_GE(refreshed[i] - refreshed[i - 1], std::chrono::milliseconds(900)) << i;
}

TEST_F(LiveLists, NoRefreshStartsWhileAMethodRuns) {
    start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    const long before = live->refreshes();
    // As a method waiting for a message box does, this one runs the event
    // loop; the change it sees is refreshed only after it ends.
    h.form().hostEvent([&] {
        h.dir.write("c/DATA/during.txt", "d");
        // Waiting for refreshWaiting() proves that the change has been noticed and held back.
        // Without it, the two checks that follow could pass merely because no notice had arrived
        // yet.
        EXPECT_TRUE(h.runUntil([&] { return live->refreshWaiting(); }));
        EXPECT_EQ(live->refreshes(), before);
        EXPECT_FALSE(has(h.filesRows(), "during.txt"));
    });
    // No loop is run between the end of the event and this check, so the held refresh must have
    // been done by the time hostEvent() returns, and just once.
    EXPECT_EQ(live->refreshes(), before + 1);
    EXPECT_TRUE(has(h.filesRows(), "during.txt"));
}

TEST_F(LiveLists, TextBeingTypedIsNeverWrittenOver) {
    start();
    ASSERT_TRUE(form::bindKeys(*h.trovix).ok());
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    engine::Object& dateityp = h.object("Dateityp");
    engine::Object& currPath = h.object("currPath");
    // Typed into the chosen path and left there; being typed into the pattern.
    h.form().typing(currPath, "C:\\DA");
    // Moving the focus leaves "C:\DA" in currPath as uncommitted text. The test thus has two kinds
    // of typed text: one in the focused field, which holds refreshes back, and one in a field left
    // behind, which does not.
    h.form().setFocus(dateityp);
    h.form().typing(dateityp, "*.t");
    ASSERT_EQ(h.form().focus(), &dateityp);

    h.dir.write("c/DATA/one.txt", "1");
    // postponed() shows that the new file was noticed. Its absence from the list then means the
    // refresh was put off, not that it is late.
    ASSERT_TRUE(h.runUntil([&] { return live->postponed() >= 1; }));
    EXPECT_FALSE(has(h.items("Dateilist"), "one.txt"));
    EXPECT_EQ(dateityp.typedText(), "*.t");

    h.form().commitTyped(dateityp, "*.txt");  // the pattern's own rebuild shows it
    EXPECT_TRUE(has(h.items("Dateilist"), "one.txt"));
    h.dir.write("c/DATA/two.txt", "2");
    // With the pattern committed, refreshes go through again although currPath still holds typed
    // text. That text must survive the refresh, as the next check shows.
    ASSERT_TRUE(h.runUntil([&] { return has(h.items("Dateilist"), "two.txt"); }));
    EXPECT_EQ(currPath.typedText(), "C:\\DA");
    EXPECT_EQ(h.value("Dateityp"), "*.txt");
}

// Gone with nothing in its place: the form goes to the nearest directory
// above it that exists, says so once, and follows that one.
struct GoneCase {
    const char* name;
    const char* removed;  // under c/
    std::string went;
    std::string wentHost;  // under c/
    Rows dirs;
};

void PrintTo(const GoneCase& c, std::ostream* os) {
    *os << c.name;
}

class GoneDirectory : public LiveLists, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneDirectory, IsLeftForTheNearestParentThatStands) {
    const GoneCase& c = GetParam();
    h.dir.mkdir("c/DATA/SUB/DEEP");
    start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\DEEP\\");
    std::filesystem::remove_all(h.cRoot + "/" + c.removed);
    const std::string told =
        "The directory C:\\DATA\\SUB\\DEEP\\ is gone: it was removed or moved away; showing " +
        c.went;
    ASSERT_TRUE(h.runUntil([&] { return h.lastStatus() == told; })) << h.lastStatus();
    EXPECT_EQ(std::count(h.frontEnd.statusLines.begin(), h.frontEnd.statusLines.end(), told), 1);
    EXPECT_EQ(h.value("Verzeichnis"), c.went);
    EXPECT_EQ(h.value("currPath"), c.went);
    EXPECT_EQ(h.dirsRows(), c.dirs);
    EXPECT_EQ(h.items("pathsList"), c.dirs);
    EXPECT_EQ(h.items("Dateilist"), h.filesRows());
    // The directory shown now is followed.
    EXPECT_EQ(live->following(), h.cRoot + "/" + c.wentHost);
    h.dir.write("c/" + c.wentHost + "/later.txt", "l");
    ASSERT_TRUE(h.runUntil([&] { return has(h.items("Dateilist"), "later.txt"); }));
}

INSTANTIATE_TEST_SUITE_P(
    , GoneDirectory,
    ::testing::Values(
        GoneCase{"Itself", "DATA/SUB/DEEP", "C:\\DATA\\SUB\\", "DATA/SUB", {"C:\\", "C:\\DATA\\"}},
        GoneCase{"WithItsParent", "DATA/SUB", "C:\\DATA\\", "DATA", {"C:\\", "C:\\DATA\\TOOLS\\"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Made again in its place (or a link put there) before the news is read:
// the one standing there is listed and followed, with nothing to say.
TEST_F(LiveLists, ADirectoryMadeAgainInItsPlaceIsListedAndFollowed) {
    h.dir.mkdir("c/OTHER/INSIDE");
    h.dir.write("c/OTHER/other.txt", "o");
    struct Case {
        const char* name;
        std::function<void()> replace;
        Rows files;
    };
    const std::vector<Case> cases = {
        {"a new directory",
         [&] {
             std::filesystem::remove_all(h.cRoot + "/DATA/SUB");
             h.dir.write("c/DATA/SUB/fresh.txt", "f");
         },
         {"fresh.txt"}},
        {"a link to another",
         [&] {
             std::filesystem::remove_all(h.cRoot + "/DATA/SUB");
             std::filesystem::create_directory_symlink(h.cRoot + "/OTHER", h.cRoot + "/DATA/SUB");
         },
         {"other.txt"}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.doubleClickItem("pathsList", "C:\\DATA\\");
        h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");
        h.frontEnd.statusLines.clear();
        c.replace();  // both happen before the form reads the news
        ASSERT_TRUE(h.runUntil([&] { return h.filesRows() == c.files; })) << h.filesRows().size();
        EXPECT_EQ(h.items("Dateilist"), c.files);
        EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\SUB\\");
        EXPECT_EQ(live->following(), h.cRoot + "/DATA/SUB");
        h.dir.write("c/DATA/SUB/later.txt", "l");
        ASSERT_TRUE(h.runUntil([&] { return has(h.items("Dateilist"), "later.txt"); }));
        for (const std::string& line : h.frontEnd.statusLines)
            EXPECT_EQ(line.find("gone"), std::string::npos) << line;
        h.doubleClickItem("pathsList", "C:\\");
    }
}

// Without the lists following (or before they notice), F5 finds the shown
// directory gone and does as they would.
TEST(GoneOnRefresh, F5GoesToTheNearestParentThatStandsAndSaysSo) {
    FormHarness h("WORK");
    h.dir.mkdir("c/DATA/SUB/DEEP");
    h.dir.write("c/DATA/a.txt", "a");
    h.setDirsRows({"C:\\DATA\\"});
    h.start();
    ASSERT_TRUE(form::bindKeys(*h.trovix).ok());
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");
    h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\DEEP\\");
    std::filesystem::remove_all(h.cRoot + "/DATA/SUB");
    EXPECT_TRUE(h.form().keyPress(engine::KeyPress{engine::Key::F5, "", false, 0}));
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\DATA\\");
    EXPECT_EQ(h.dirsRows(), Rows{"C:\\"});
    EXPECT_EQ(h.filesRows(), Rows{"a.txt"});
    EXPECT_EQ(h.lastStatus(),
              "The directory C:\\DATA\\SUB\\DEEP\\ is gone: it was removed or "
              "moved away; showing C:\\DATA\\");
}

// A volume unmounted under the shown directory: where its mount point's
// own directory stands again it is listed; a directory that was on the
// volume is left for the nearest one that stands, and the line says why.
TEST_F(LiveLists, AVolumeUnmountedUnderTheShownDirectoryIsLeftOrListedAgain) {
    h.dir.write("c/VOL/under.txt", "u");  // beneath the mount point
    struct Case {
        std::string shown;
        Rows files;
        std::string told;  // "" for nothing
    };
    const std::vector<Case> cases = {
        {"C:\\VOL\\SUB\\",
         {"under.txt"},
         "The directory C:\\VOL\\SUB\\ is gone: its volume was unmounted; showing C:\\VOL\\"},
        {"C:\\VOL\\", {"under.txt"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string result = inChild([&]() -> std::string {
            const std::string vol = h.cRoot + "/VOL";
            if (!mountSmallTmpfs(vol, "1m"))
                return "SKIP";
            h.dir.mkdir("c/VOL/SUB");
            h.dir.write("c/VOL/on-volume.txt", "v");
            start();
            h.trovix->moveTo(c.shown);
            if (h.value("Verzeichnis") != c.shown)
                return "did not reach " + c.shown;
            h.frontEnd.statusLines.clear();
            if (::umount2(vol.c_str(), 0) != 0)
                return std::string("umount: ") + std::strerror(errno);
            if (!h.runUntil([&] { return h.filesRows() == c.files; }))
                return "the files listed are not those beneath the volume";
            std::string problems;
            if (h.items("Dateilist") != c.files)
                problems += "the file list is not files.db; ";
            if (!c.told.empty() && !h.runUntil([&] { return h.lastStatus() == c.told; }))
                problems += "the line says \"" + h.lastStatus() + "\"; ";
            if (c.told.empty() && !h.frontEnd.statusLines.empty())
                problems += "the line says \"" + h.lastStatus() + "\"; ";
            if (h.value("Verzeichnis") != "C:\\VOL\\")
                problems += "Verzeichnis is " + h.value("Verzeichnis") + "; ";
            if (live->following() != vol)
                problems += "following " + live->following() + "; ";
            return problems;
        });
        if (result == "SKIP")
            GTEST_SKIP() << "this machine refuses a tmpfs mount";
        EXPECT_EQ(result, "");
    }
}

// With no inotify to be had, the line says once that the lists will not
// follow changes, and F5 still reads them again.
TEST_F(LiveLists, WithoutInotifyTheLineSaysOnceThatF5ReadsTheListsAgain) {
    struct Case {
        Inotify denied;
        std::string told;
    };
    const std::vector<Case> cases = {
        {Inotify::Instances,
         "The lists will not follow changes: no inotify instance is left; F5 reads them again"},
        {Inotify::Watches,
         "The lists will not follow changes: no inotify watch is left; F5 reads them again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        const std::string result = inChild([&]() -> std::string {
            if (!denyInotify(c.denied))
                return "SKIP";
            h.setDirsRows({"C:\\DATA\\"});  // as the case before found them
            start();
            if (!form::bindKeys(*h.trovix).ok())
                return "no keys";
            h.doubleClickItem("pathsList", "C:\\DATA\\");
            std::string problems;
            if (h.lastStatus() != c.told)
                problems += "after the first move the line says \"" + h.lastStatus() + "\"; ";
            h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");
            h.doubleClickItem("pathsList", "C:\\DATA\\");
            h.dir.write("c/DATA/later.txt", "l");
            h.form().keyPress(engine::KeyPress{engine::Key::F5, "", false, 0});
            if (!has(h.items("Dateilist"), "later.txt"))
                problems += "F5 did not read the file list again; ";
            const auto said =
                std::count(h.frontEnd.statusLines.begin(), h.frontEnd.statusLines.end(), c.told);
            if (said != 1)
                problems += "said " + std::to_string(said) + " times; ";
            if (live->following() != "")
                problems += "following " + live->following() + "; ";
            return problems;
        });
        if (result == "SKIP")
            GTEST_SKIP() << "this machine refuses a user namespace of the test's own";
        EXPECT_EQ(result, "");
    }
}

// The end of a burst is shown even when its last change comes while a
// refresh waits for a method: the shown directory removed last, or removed
// and made again, ends as that change alone ends, and the lists follow
// what comes after.
TEST(LiveBurst, ALastChangeThatComesWhileARefreshWaitsIsShown) {
    struct Watched {
        Watched() : h("WORK") {
            h.dir.mkdir("c/DATA/SUB");
            h.dir.write("c/DATA/SUB/inner.txt", "i");
            h.setDirsRows({"C:\\DATA\\"});
            h.useEventLoop();
            form::FormOptions options;
            options.events = &h.loop;
            h.start(options);
            live = h.trovix->liveUpdates();
            live->spacing = std::chrono::milliseconds(100);  // the order matters here, not the pace
            h.doubleClickItem("pathsList", "C:\\DATA\\");
            h.doubleClickItem("pathsList", "C:\\DATA\\SUB\\");
        }
        // Until what the change set going has run its course.
        bool settled() {
            return h.runUntil([&] { return !live->busy(); });
        }
        FormHarness h;
        form::LiveUpdates* live = nullptr;
    };
    struct Case {
        const char* what;
        bool again;
        std::function<void(FormHarness&)> last;
    };
    const std::vector<Case> cases = {
        {"removed", false,
         [](FormHarness& h) { std::filesystem::remove_all(h.cRoot + "/DATA/SUB"); }},
        {"removed and made again", true,
         [](FormHarness& h) {
             std::filesystem::remove_all(h.cRoot + "/DATA/SUB");
             h.dir.write("c/DATA/SUB/again.txt", "a");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watched alone;
        c.last(alone.h);
        ASSERT_TRUE(alone.h.runUntil([&] { return alone.live->busy(); }));
        ASSERT_TRUE(alone.settled());
        ASSERT_TRUE(alone.h.lastStatus() != "" || has(alone.h.items("Dateilist"), "again.txt"))
            << "the change alone shows nothing";

        Watched burst;
        // As a method waiting for a message box does, this one runs the
        // event loop: the burst's first change waits for it to end, and
        // the last comes and is read meanwhile.
        burst.h.form().hostEvent([&] {
            burst.h.dir.write("c/DATA/SUB/first.txt", "f");
            ASSERT_TRUE(burst.h.runUntil([&] { return burst.live->refreshWaiting(); }));
            c.last(burst.h);
            // inotify queues its news before the call that made them returns.
            burst.h.loop.runOnce(std::chrono::milliseconds(0));
        });
        ASSERT_TRUE(burst.settled());
        EXPECT_EQ(burst.h.lastStatus(), alone.h.lastStatus());
        EXPECT_EQ(burst.h.value("Verzeichnis"), alone.h.value("Verzeichnis"));
        auto followed = [](Watched& w) {
            const std::string dir = w.live->following();
            return dir.empty() ? dir : dir.substr(w.h.cRoot.size());
        };
        EXPECT_EQ(followed(burst), followed(alone));

        // A directory made again is followed in its turn: what comes into
        // it later shows.
        if (!c.again)
            continue;
        for (Watched* w : {&alone, &burst}) {
            SCOPED_TRACE(w == &alone ? "alone" : "after the burst");
            EXPECT_EQ(w->h.value("Verzeichnis"), "C:\\DATA\\SUB\\");
            EXPECT_TRUE(has(w->h.items("Dateilist"), "again.txt"));
            w->h.dir.write("c/DATA/SUB/later.txt", "l");
            EXPECT_TRUE(w->h.runUntil([&] { return has(w->h.items("Dateilist"), "later.txt"); }));
        }
    }
}

// Showing the tables' own directory: a refresh writes its tables there,
// which is no change of its entries, so it does not refresh again.
TEST(LiveTables, ARefreshOfTheTablesDirectoryIsNotAChangeOfIt) {
    // Drive T is mapped to the directory that holds the form's own tables, so opening T lists
    // DIRS.DB among the files.
    FormHarness h("WORK", {{'T', "tables"}});
    h.useEventLoop();
    form::FormOptions options;
    options.events = &h.loop;
    h.start(options);
    form::LiveUpdates* live = h.trovix->liveUpdates();
    h.doubleClickItem("drivesList", "T");
    ASSERT_EQ(live->following(), h.tablesDir);
    ASSERT_TRUE(has(h.filesRows(), "DIRS.DB"));

    h.dir.write("tables/notes.txt", "n");
    ASSERT_TRUE(h.runUntil([&] { return live->refreshes() == 1; }));
    EXPECT_TRUE(has(h.items("Dateilist"), "notes.txt"));
    // What the refresh wrote is read and weighed, and comes to nothing.
    h.loop.runOnce(std::chrono::milliseconds(0));
    // The single pass above lets the notices of the refresh's own writes be picked up first. Asked
    // before that, busy() could be false simply because nothing had been read, and the final count
    // would prove little.
    ASSERT_TRUE(h.runUntil([&] { return !live->busy(); }));
    EXPECT_EQ(live->refreshes(), 1);
}

TEST_F(LiveLists, NothingIsFollowedBeforeTheFirstListing) {
    start();
    EXPECT_EQ(live->following(), "");
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    EXPECT_EQ(live->following(), h.cRoot + "/DATA");
}

// A mount table as the kernel writes it, with these mount points.
std::string mountinfo(const std::vector<std::string>& points) {
    // The root mount has id 22, which the lines below name as their parent. Their own ids count up
    // from 30, so they cannot collide with it. Points are written unescaped and so must hold no
    // spaces.
    std::string text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    int id = 30;
    for (const std::string& point : points) {
        text += std::to_string(id) + " 22 8:17 / " + point +
                " rw,nosuid,nodev shared:9 - vfat /dev/sdb1 rw\n";
        ++id;
    }
    return text;
}

class LiveDrives : public LiveLists {
protected:
    void mountTable(const std::vector<std::string>& points) {
        // The stream is a temporary, closed at the end of the statement, so the whole table is on
        // disk before a test calls mountsChanged().
        std::ofstream(table, std::ios::trunc) << mountinfo(points);
    }
    void startWith(const std::vector<std::string>& points) {
        table = h.dir / "mountinfo";
        mountTable(points);
        // The map is saved before the volumes are added to it. The form gets this plain map as
        // configuredDrives, which keeps drives of the configuration apart from letters given to
        // volumes.
        configured = h.host->driveMap();
        h.host->setDrives(withVolumes(configured, readMountedVolumes(table)));
        form::FormOptions options;
        options.mountTable = table;
        options.configuredDrives = configured;
        start(options);
    }
    // Empty until startWith() sets it, so mountTable() must not be called earlier.
    std::string table;
    DriveMap configured;
};

TEST_F(LiveDrives, VolumesComeAndGoAndTheDrivesThatStayKeepTheirLetters) {
    startWith({"/media/u/ONE", "/media/u/TWO"});
    ASSERT_EQ(h.items("drivesList"), (Rows{"C", "D", "E", "W"}));
    h.doubleClickItem("drivesList", "C");

    // ONE had D and TWO had E. ONE goes, TWO moves to the top of the table, and two volumes are
    // new. Letters dealt out afresh in table order would give D to TWO; it must keep E.
    mountTable({"/media/u/TWO", "/run/media/u/THREE", "/mnt/FOUR"});
    // The table is an ordinary file here, so the test announces each change itself.
    live->mountsChanged();
    ASSERT_TRUE(h.runUntil([&] { return h.items("drivesList").size() == 5; }));
    EXPECT_EQ(h.items("drivesList"), (Rows{"C", "D", "E", "F", "W"}));
    EXPECT_EQ(h.host->driveMap().root('E'), "/media/u/TWO");        // stayed
    EXPECT_EQ(h.host->driveMap().root('D'), "/run/media/u/THREE");  // the first free letter
    EXPECT_EQ(h.host->driveMap().root('F'), "/mnt/FOUR");
    EXPECT_EQ(selected("drivesList"), "C");
    EXPECT_EQ(h.lastStatus().find("gone"), std::string::npos) << h.lastStatus();
}

// The current drive's volume going away takes its mount point with it, as
// the desktop's mounter does: the form goes to the nearest directory above
// that a drive still holds, and says so.
TEST_F(LiveDrives, TheCurrentDrivesVolumeGoingAwayIsSaidAndLeft) {
    table = h.dir / "mountinfo";
    mountTable({"/media/u/ONE", "/media/u/TWO"});
    configured = h.host->driveMap();
    form::FormOptions options;
    options.mountTable = table;
    options.configuredDrives = configured;
    start(options);
    // E's volume stands in a directory of this machine, under C.
    std::map<char, std::string> drives = h.host->driveMap().entries();
    ASSERT_EQ(drives.at('E'), "/media/u/TWO");
    const std::string two = h.dir.mkdir("c/media/u/TWO");
    h.dir.write("c/media/u/TWO/on-volume.txt", "v");
    drives['E'] = two;
    h.host->setDrives(DriveMap(drives));
    h.doubleClickItem("drivesList", "E");
    ASSERT_EQ(h.value("Verzeichnis"), "E:\\");
    ASSERT_EQ(h.filesRows(), Rows{"on-volume.txt"});

    std::filesystem::remove_all(two);
    mountTable({"/media/u/ONE"});
    live->mountsChanged();
    ASSERT_TRUE(h.runUntil([&] { return h.items("drivesList").size() == 3; }));
    EXPECT_EQ(h.items("drivesList"), (Rows{"C", "D", "W"}));
    EXPECT_EQ(h.lastStatus(),
              "Drive E: is gone: " + two + " is no longer mounted; showing C:\\media\\u\\");
    EXPECT_EQ(h.value("Verzeichnis"), "C:\\media\\u\\");
    EXPECT_EQ(h.dirsRows(), (Rows{"C:\\", "C:\\media\\"}));
    EXPECT_EQ(h.filesRows(), Rows{});

    // An unchanged table changes nothing.
    const std::size_t lines = h.frontEnd.statusLines.size();
    live->mountsChanged();  // its host event runs at once: no method runs
    EXPECT_EQ(h.frontEnd.statusLines.size(), lines);
}

}  // namespace
}  // namespace trovix::testing
