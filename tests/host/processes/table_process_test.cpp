// The table view's limits, in a child that takes them as the view does,
// and the words the navigator has for each way a view can end.
#include "host/core/processes/table_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::TempDir;

// Follows the table view's limits from their text form into a live process, and then to the
// sentence a user reads when the view ends. The first test writes limits as an environment entry,
// reads them back and then tries broken values. The tests after it go through underLimits, which
// forks so that the limits bind a child and not the test process. The last one starts no child: it
// gives describeTableEnd made-up ends and compares its words.
TEST(TableLimits, GoToTheViewThroughItsEnvironmentEntry) {
    TableLimits limits;
    limits.memoryBytes = 64 << 20;
    limits.processorTime = 7s;
    limits.fileBytes = 1 << 20;
    const std::string entry = tableLimitsEntry(limits);
    const std::string prefix = std::string(kTableLimitsVariable) + "=";
    // Searching back from position 0 matches only at the very start. This has to be an ASSERT,
    // because the next line steps over the prefix by its length and would run past the end of a
    // shorter entry.
    ASSERT_EQ(entry.rfind(prefix, 0), 0u) << entry;
    const TableLimits read = readTableLimits(entry.c_str() + prefix.size());
    EXPECT_EQ(read.memoryBytes, limits.memoryBytes);
    EXPECT_EQ(read.processorTime, limits.processorTime);
    EXPECT_EQ(read.fileBytes, limits.fileBytes);

    const TableLimits defaults;
    EXPECT_EQ(defaults.memoryBytes, std::size_t{256} << 20);
    struct Case {
        const char* value;
        std::size_t memory;
        long long seconds;
    };
    // Parts are judged one by one: memory=1048576 is taken although the cpu=x beside it is not.
    // Zero and negative numbers give the default, and so does the last value, about 10^20, which
    // is more than 64 bits can hold.
    const std::vector<Case> cases = {
        {nullptr, defaults.memoryBytes, 300},
        {"", defaults.memoryBytes, 300},
        {"cpu=2", defaults.memoryBytes, 2},
        {"memory=1048576,cpu=x", 1048576, 300},  // a part that does not read keeps its default
        {"memory=0,cpu=-3,wall=9", defaults.memoryBytes, 300},  // no limit is lifted
        {"memory=99999999999999999999", defaults.memoryBytes, 300},
    };
    for (const Case& c : cases) {
        const TableLimits l = readTableLimits(c.value);
        EXPECT_EQ(l.memoryBytes, c.memory) << (c.value ? c.value : "(none)");
        EXPECT_EQ(l.processorTime.count(), c.seconds) << (c.value ? c.value : "(none)");
    }
}

// How a forked child that took `limits` and then ran `body` ended, and
// what it wrote to standard error.
struct ChildEnd {
    int status = 0;
    std::string err;
};
// The body is a plain function pointer, so only a lambda without captures fits. The child leaves
// through _exit, which skips the exit handlers and the unwritten stdio buffers it inherited from
// the test process. Status 99 means the limits could not be set; the bodies use 96 to 98 for
// failures of their own.
ChildEnd underLimits(const TableLimits& limits, void (*body)(), const TempDir& dir) {
    const std::string errFile = dir / "child.err";
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDERR_FILENO);
        if (!applyTableLimits(limits))
            _exit(99);
        body();
        _exit(0);
    }
    ChildEnd end;
    while (waitpid(child, &end.status, 0) < 0 && errno == EINTR) {
    }
    end.err = readFile(errFile);
    return end;
}

TEST(TableLimits, MemoryAboveWhatIsInUseEndsTheProcessWithItsStatusAndALine) {
    if (!kTableMemoryLimited)
        GTEST_SKIP() << "a sanitizer build keeps no memory limit";
    TempDir dir;
    TableLimits limits;
    limits.memoryBytes = 32 << 20;
    // Well within: it runs to its end.
    const ChildEnd within = underLimits(
        limits,
        [] {
            std::vector<char> some(8 << 20, 'x');
            if (some[1000] != 'x')
                _exit(98);
        },
        dir);
    EXPECT_TRUE(WIFEXITED(within.status) && WEXITSTATUS(within.status) == 0) << within.status;
    // Past it, in pieces as a view's blocks come: the allocation that fails
    // ends the process.
    const ChildEnd past = underLimits(
        limits,
        [] {
            // 64 blocks of 4 MiB make 256 MiB, eight times the limit, so the loop cannot finish
            // under it. With no limit in force the child would exit with 0.
            std::vector<std::vector<char>> blocks;
            for (int i = 0; i < 64; ++i)
                blocks.emplace_back(4 << 20, 'x');
        },
        dir);
    ASSERT_TRUE(WIFEXITED(past.status)) << past.status;
    EXPECT_EQ(WEXITSTATUS(past.status), kTableExitMemory);
    EXPECT_EQ(past.err, "trovix: The table view needed more than 32 MB\n");
}

TEST(TableLimits, ProcessorTimeEndsTheProcessAndLeavesNoCoreFile) {
    TempDir dir;
    TableLimits limits;
    limits.processorTime = 1s;
    const ChildEnd end = underLimits(
        limits,
        [] {
            // SIGXCPU by default dumps core as it ends a process, so the core size limit must
            // already be 0 when the time runs out.
            rlimit core{};
            getrlimit(RLIMIT_CORE, &core);
            if (core.rlim_cur != 0)
                _exit(97);
            // volatile keeps the loop from being optimised away. It must keep computing, since
            // time spent asleep is not processor time.
            volatile unsigned long spins = 0;
            for (;;)
                spins = spins + 1;
        },
        dir);
    ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
    EXPECT_EQ(WTERMSIG(end.status), SIGXCPU);
}

TEST(TableLimits, AFileWrittenPastItsLimitFailsAndTheProcessGoesOn) {
    TempDir dir;
    TableLimits limits;
    limits.fileBytes = 1 << 20;
    static std::string file;
    file = dir / "temp";
    const ChildEnd end = underLimits(
        limits,
        [] {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const std::vector<char> block(256 << 10, 'x');
            ssize_t n = 0;
            // The 1 MiB limit holds four blocks of 256 KiB, so the fifth write is the one that
            // fails. Passing the limit also raises SIGXFSZ, which by default ends a process;
            // reaching the EFBIG check shows that it did not.
            for (int i = 0; i < 8 && n >= 0; ++i)
                n = ::write(fd, block.data(), block.size());
            _exit(n < 0 && errno == EFBIG ? 0 : 96);
        },
        dir);
    ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

TEST(TableEnd, EachWayAViewEndsHasItsWords) {
    TableLimits limits;
    limits.memoryBytes = 256 << 20;
    limits.processorTime = 300s;
    using How = EarlyEnd::How;
    struct Case {
        How how;
        int code;
        std::string lastLine;
        std::optional<std::string> said;
    };
    const std::string of = "The table view of C:\\DATA\\BIG.DB stopped: ";
    // Status 0 gives no words even if a line was left. Status 1 gives that line without its
    // prefix, or names the table when there is none. Other failures begin with the shared opening,
    // and the amounts quoted match the limits set above.
    const std::vector<Case> cases = {
        {How::Exited, 0, "", std::nullopt},  // closed
        {How::Exited, 0, "trovix: some warning", std::nullopt},
        {How::Exited, 1,
         "trovix: Cannot open table C:\\DATA\\BIG.DB: neither an SQLite nor a dBASE table",
         "Cannot open table C:\\DATA\\BIG.DB: neither an SQLite nor a dBASE table"},
        {How::Exited, 1, "", "Cannot open table C:\\DATA\\BIG.DB"},
        {How::Exited, 3, "trovix: The table view needed more than 256 MB",
         of + "it needed more than 256 MB"},
        {How::Exited, 2, "trovix: host.ini:3: bad line",
         of + "it failed with status 2: host.ini:3: bad line"},
        {How::Exited, 70, "", of + "it failed with status 70"},
        {How::Signalled, SIGXCPU, "", of + "it used more than 300 seconds of processor time"},
        {How::Signalled, SIGKILL, "", of + "it was killed (signal 9, Killed)"},
        {How::Signalled, SIGSEGV, "", of + "it crashed (signal 11, Segmentation fault)"},
        {How::Signalled, SIGABRT, "terminate called after throwing an instance of 'x'",
         of + "it crashed (signal 6, Aborted): terminate called after throwing an instance of 'x'"},
        {How::Signalled, SIGTERM, "", of + "it was ended (signal 15, Terminated)"},
    };
    for (const Case& c : cases) {
        EarlyEnd end;
        end.how = c.how;
        end.code = c.code;
        end.lastLine = c.lastLine;
        EXPECT_EQ(describeTableEnd("C:\\DATA\\BIG.DB", end, limits), c.said)
            << static_cast<int>(c.how) << " " << c.code;
    }
}

}  // namespace
}  // namespace trovix
