// Sizes and times as the status line writes them, and directory stamps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>

#include "host/core/files/file_facts.h"
#include "tests/support/guards.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

// Checks the texts made from sizes and times, and the facts read from real files. Sizes go through
// a table of byte counts, times through one instant shown in two zones. The last test sets a
// directory's times back, adds a file and compares the stamps from before and after.
TEST(FileFacts, SizesInDecimalUnitsWithOneDecimal) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // The unit is chosen after rounding: 999949 gives 999.9 kB, but 999950 would round to 1000.0
    // kB and so becomes 1.0 MB. The last case is the largest 64-bit value.
    for (const Case& c :
         {Case{0, "0 bytes"}, Case{1, "1 byte"}, Case{999, "999 bytes"}, Case{1000, "1.0 kB"},
          Case{12345, "12.3 kB"}, Case{999949, "999.9 kB"}, Case{999950, "1.0 MB"},
          Case{4'000'000'000ULL, "4.0 GB"}, Case{18'446'744'073'709'551'615ULL, "18.4 EB"}}) {
        EXPECT_EQ(formatSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(FileFacts, TimesToTheMinuteInLocalTime) {
    const testing::EnvironmentGuard zone({"TZ"});
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string utc = formatTime(1798108260);  // 24.12.2026 10:31:00 UTC
    setenv("TZ", "Asia/Kolkata", 1);
    // tzset makes the C library take up the changed TZ. Kolkata is 5:30 ahead of UTC, so 10:31
    // becomes 16:01.
    tzset();
    const std::string kolkata = formatTime(1798108260);
    // Only the last six characters are compared, which leaves the form of the date open.
    EXPECT_EQ(utc.substr(utc.size() - 6), " 10:31") << utc;
    EXPECT_EQ(kolkata.substr(kolkata.size() - 6), " 16:01") << kolkata;
}

TEST(FileFacts, ADirectoryStampChangesWithItsEntries) {
    testing::TempDir dir;
    const std::string sub = dir.mkdir("sub");
    // Back in time, so that the next change cannot fall in the same tick.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, sub.c_str(), old, 0), 0);
    const auto before = dirStamp(sub);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(dirStamp(sub), before);
    dir.write("sub/new.txt", "n");
    EXPECT_NE(dirStamp(sub), before);
    // A file that exists has no directory stamp, just like a missing path.
    EXPECT_FALSE(dirStamp(sub + "/new.txt").has_value());
    EXPECT_FALSE(dirStamp(sub + "/missing").has_value());
    const auto facts = fileFacts(sub + "/new.txt");
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->size, 1u);
    EXPECT_FALSE(facts->isDir);
}

}  // namespace
}  // namespace trovix
