// Watching a real directory for changes of its entries.
#include "host/core/files/dir_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::TempDir;

// Checks DirectoryWatch on a real temporary directory, with the events the kernel sends for it.
// The fixture follows one directory before each test. A test then alters the disk, waits with poll
// on the watch's descriptor, calls read() to take in what is pending and take() to collect it as
// entries and gone. The helper after() wraps that sequence, also for changes that should amount to
// nothing. The last test denies inotify inside child processes and checks the reason the watch
// then gives.
class DirectoryWatchTest : public ::testing::Test {
public:  // for the table of changes
    void SetUp() override {
        shown = dir.mkdir("shown");
        // The descriptor has to be valid before a directory is followed. A fatal failure in SetUp
        // keeps the test body from running on a watch that follows nothing.
        ASSERT_GE(watch.fd(), 0);
        ASSERT_TRUE(watch.follow(shown, false).ok());
    }
    // What a change made on disk came to, once the kernel has told it.
    // Every change ends with a marker the test makes and removes, so that
    // "nothing" is told too, and told only once the change before it is.
    DirectoryWatch::Changes after(const std::function<void()>& change) {
        change();
        const std::string marker = shown + "/zz-marker";
        ::close(::open(marker.c_str(), O_CREAT | O_WRONLY, 0644));
        // Made and gone before read() runs, the marker cancels itself out, just as the "made and
        // removed again" case expects. Left on disk it would set entries on its own.
        std::remove(marker.c_str());
        // The change and the marker ran in this thread, so their events are queued before poll is
        // called and the ten seconds are only an upper bound.
        pollfd p{watch.fd(), POLLIN, 0};
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return one.
        EXPECT_EQ(poll(&p, 1, 10000), 1);
        watch.read();
        return watch.take();
    }
    void make(const std::string& name) { dir.write("shown/" + name, "x"); }

    // Members are destroyed in reverse order, so the watch ends before the directory it follows.
    TempDir dir;
    std::string shown;
    DirectoryWatch watch;
};

TEST_F(DirectoryWatchTest, TellsEntriesMadeRemovedAndRenamed) {
    struct Case {
        const char* name;
        std::function<void(DirectoryWatchTest&)> change;
        bool entries;
    };
    // The cases share one directory and depend on their order: "removed" needs new.txt from
    // "made", "renamed" needs sub, and "content changed only" writes to the sub2 file left by the
    // case before it.
    const Case cases[] = {
        {"made", [](auto& t) { t.make("new.txt"); }, true},
        {"removed", [](auto& t) { std::remove((t.shown + "/new.txt").c_str()); }, true},
        {"directory made", [](auto& t) { t.dir.mkdir("shown/sub"); }, true},
        {"renamed", [](auto& t) { std::filesystem::rename(t.shown + "/sub", t.shown + "/sub2"); },
         true},
        {"made and removed again",
         [](auto& t) {
             t.make("scratch-journal");
             std::remove((t.shown + "/scratch-journal").c_str());
         },
         false},
        {"removed and made again",
         [](auto& t) {
             // The name sub2 is there before and after, yet a change is expected. Comparing names
             // alone would miss that a directory became a file.
             std::filesystem::remove(t.shown + "/sub2");
             t.make("sub2");  // a file where the directory was
         },
         true},
        {"content changed only", [](auto& t) { t.dir.write("shown/sub2", "more"); }, false},
        {"hidden", [](auto& t) { t.make(".hidden"); }, false},
        {"below a subdirectory",
         [](auto& t) {
             t.dir.mkdir("shown/deep");
             t.after([] {});  // the subdirectory itself is a change; taken here
             t.make("deep/inner.txt");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that expect false follow cases that expect true, so take() must also clear what it
        // hands out.
        const DirectoryWatch::Changes changes = after([&] { c.change(*this); });
        EXPECT_EQ(changes.entries, c.entries);
        EXPECT_FALSE(changes.gone);
    }
}

TEST_F(DirectoryWatchTest, ABurstOfTenThousandFilesIsAChange) {
    const DirectoryWatch::Changes changes = after([&] {
        // Nothing is read while the files are made, so their events pile up in the kernel's queue,
        // which is bounded. The answer has to be the same whether they fit or overflow it.
        for (int i = 0; i < 10000; ++i)
            make("f" + std::to_string(i));
    });
    EXPECT_TRUE(changes.entries);
}

TEST_F(DirectoryWatchTest, TellsTheDirectoryGoneAndFollowsAnother) {
    const std::string other = dir.mkdir("other");
    std::filesystem::remove(shown);
    // after() is no use here, since its marker could not be made in a directory that is gone.
    pollfd p{watch.fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    watch.read();
    EXPECT_TRUE(watch.take().gone);

    ASSERT_TRUE(watch.follow(other, false).ok());
    dir.write("other/a.txt", "a");
    // p still holds the descriptor read before the second follow(), so this relies on the watch
    // keeping it from one directory to the next.
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    watch.read();
    const DirectoryWatch::Changes changes = watch.take();
    EXPECT_TRUE(changes.entries);
    EXPECT_FALSE(changes.gone);
}

TEST_F(DirectoryWatchTest, AMissingDirectoryCannotBeFollowed) {
    const Status s = watch.follow(dir / "missing", false);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message().find("missing"), std::string::npos);
}

// What the kernel would not give is told apart from a directory that cannot
// be watched: the first stops every watch, the second only its own.
TEST(DirectoryWatchRefused, SaysWhetherTheSystemGivesNoWatchAtAll) {
    TempDir dir;
    const std::string shown = dir.mkdir("shown");
    struct Case {
        const char* name;
        std::optional<testing::Inotify> denied;
        DirectoryWatch::Unwatched want;
    };
    const std::vector<Case> cases = {
        {"no instance", testing::Inotify::Instances, DirectoryWatch::Unwatched::NoInstance},
        {"no watch", testing::Inotify::Watches, DirectoryWatch::Unwatched::NoWatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The denial stays in the child, so the parent can still follow a directory below. An
        // empty result means success, "SKIP" that nothing could be denied, and other text names
        // the failed step.
        const std::string result = testing::inChild([&]() -> std::string {
            if (!testing::denyInotify(*c.denied))
                return "SKIP";
            // Built only after the denial, so that whatever the watch opens is subject to it.
            DirectoryWatch watch;
            if (watch.follow(shown, false).ok())
                return "followed";
            return watch.unwatched() == c.want ? "" : "not told why";
        });
        // GTEST_SKIP returns from the whole test, so the checks after the loop are skipped too.
        if (result == "SKIP")
            GTEST_SKIP() << "this machine refuses a user namespace of the test's own";
        EXPECT_EQ(result, "");
    }
    // A missing directory makes follow() fail but leaves unwatched() at No, and the same watch can
    // then follow one that exists.
    DirectoryWatch watch;
    EXPECT_FALSE(watch.follow(dir / "missing", false).ok());
    EXPECT_EQ(watch.unwatched(), DirectoryWatch::Unwatched::No);
    EXPECT_TRUE(watch.follow(shown, false).ok());
    EXPECT_EQ(watch.unwatched(), DirectoryWatch::Unwatched::No);
}

}  // namespace
}  // namespace trovix
