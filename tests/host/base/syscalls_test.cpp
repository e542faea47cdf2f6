// System calls as the host makes them: retried on EINTR, whole files, and
// errors in words.
#include "host/core/base/syscalls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::TempDir;

TEST(RetryInterrupted, CallsAgainOnlyWhileASignalInterrupts) {
    struct Case {
        std::vector<int> errors;  // each call's errno, 0: it succeeds
        int calls;
        int result;
    };
    const Case cases[] = {
        {{0}, 1, 7},
        {{EINTR, EINTR, 0}, 3, 7},
        {{EIO, 0}, 1, -1},
        {{EINTR, EAGAIN, 0}, 2, -1},
    };
    for (const Case& c : cases) {
        int calls = 0;
        const int result = retryInterrupted([&] {
            const int e = c.errors[static_cast<std::size_t>(calls++)];
            errno = e;
            return e == 0 ? 7 : -1;
        });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(result, c.result);
    }
}

TEST(WriteAllReadAll, CarryMoreThanOneCallMovesAtOnce) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // More than a pipe holds: writes and reads come in pieces.
    std::string bytes(300'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    std::string read;
    std::thread reader([&] { EXPECT_TRUE(readAll(fds[0], read)); });
    EXPECT_TRUE(writeAll(fds[1], bytes.data(), bytes.size()));
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(writeAll(-1, "x", 1));
    std::string none = "kept";
    EXPECT_FALSE(readAll(-1, none));
    EXPECT_EQ(none, "kept");
}

TEST(ReadRegularFile, ReadsARegularFileWholeAndNamesWhyAnythingElseFails) {
    TempDir t;
    const std::string text(20'000, 'x');
    t.write("file.ini", text);
    t.write("empty.ini");
    t.mkdir("dir");
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);  // no writer: a blocking open would hang
    struct Case {
        std::string name;
        std::size_t most;
        std::string text;
        int error;
    };
    const Case cases[] = {
        {"file.ini", kNoLimit, text, 0},
        {"file.ini", text.size(), text, 0},
        {"file.ini", text.size() - 1, "", EFBIG},
        {"empty.ini", 0, "", 0},
        {"missing.ini", kNoLimit, "", ENOENT},
        {"dir", kNoLimit, "", EISDIR},
        {"fifo", kNoLimit, "", EINVAL},
    };
    for (const Case& c : cases) {
        const FileText got = readRegularFile(t / c.name, c.most);
        EXPECT_EQ(got.text, c.text) << c.name;
        EXPECT_EQ(got.error, c.error) << c.name << ": " << std::strerror(got.error);
    }
}

TEST(ErrnoText, IsAClauseInLowerCase) {
    EXPECT_EQ(errnoText(ENOENT), "no such file");
    EXPECT_EQ(errnoText(EACCES), "permission denied");
    // A link loop on the way: what a link itself is, its caller tells.
    EXPECT_EQ(errnoText(ELOOP), "too many levels of symbolic links");
}

}  // namespace
}  // namespace trovix
