// Starting programs: what can run, argument vectors kept byte for byte,
// failures with their reasons, and no zombies left behind.
#include "host/core/processes/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>

#include "tests/support/guards.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::readFile;
using testing::splitTerminated;
using testing::TempDir;

// The mode is set by chmod after writing, because the umask can take bits away from the mode a
// file is created with but does not affect chmod.
std::string makeFile(const TempDir& dir, const std::string& name, const std::string& content,
                     mode_t mode) {
    const std::string path = dir.write(name, content);
    chmod(path.c_str(), mode);
    return path;
}

// The stub's log once `calls` calls are complete, or what there is after a
// generous bound.
std::string waitForLog(const std::string& log, std::size_t calls) {
    // The steady clock does not jump when the system time is changed, so the bound stays 20
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        // Calls are counted by their newlines. A newline inside an argument counts too, so a
        // caller that passes one has to ask for one more.
        text = readFile(log);
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= calls)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return text;
}

// No child of this process is left, running or as a zombie.
void expectNoChildren() {
    int status;
    // With WNOHANG, waitpid gives 0 while a child still runs and an id for a zombie it collects.
    // Only -1 together with ECHILD means there is no child at all, and clearing errno first keeps
    // an older value from passing for it.
    errno = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The members depend on their order: the directory exists before the log path is formed from it,
// and the guard then puts that path into the environment that started programs inherit. They are
// destroyed the other way round.
class Launcher : public ::testing::Test {
protected:
    TempDir dir_;
    std::string log_ = dir_ / "stub.log";
    testing::EnvironmentGuard logGuard_{"TROVIX_STUB_LOG", log_};
};

TEST_F(Launcher, ClassifiesByContentModeAndName) {
    struct Case {
        std::string name, content;
        mode_t mode;
        ProgramKind expected;
    };
    // Content is judged before the name: viewer.exe with a #! line is native, while text.exe with
    // plain text is not. MZ decides whatever the mode or name. Unknown bytes with the execute bit
    // count as native, which leaves the verdict to exec. "\x7f" stands apart from "ELF" because
    // the E would otherwise be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"elf",
         "\x7f"
         "ELF\x02\x01",
         0755, ProgramKind::Native},
        {"script", "#!/bin/sh\n", 0755, ProgramKind::Native},
        {"viewer.exe", "#!/bin/sh\nexec xdg-open \"$1\"\n", 0755, ProgramKind::Native},
        {"binfmt", "\x01\x02\x03\x04", 0755, ProgramKind::Native},
        {"elf-not-executable",
         "\x7f"
         "ELF\x02\x01",
         0644, ProgramKind::NotExecutable},
        {"script-not-executable", "#!/bin/sh\n", 0644, ProgramKind::NotExecutable},
        {"readme.txt", "hello\n", 0644, ProgramKind::NotExecutable},
        {"empty", "", 0644, ProgramKind::NotExecutable},
        {"windows", "MZ\x90\x00", 0755, ProgramKind::DosOrWindows},
        {"WINDOWS2", "MZ\x90\x00", 0644, ProgramKind::DosOrWindows},
        {"SETUP.BAT", "@echo off\r\n", 0755, ProgramKind::DosOrWindows},
        {"run.bat", "@echo off\r\n", 0644, ProgramKind::DosOrWindows},
        {"APP.PIF", std::string("\x00\x10", 2), 0644, ProgramKind::DosOrWindows},
        {"TOOL.COM", "\xb4\x09", 0755, ProgramKind::DosOrWindows},
        {"text.exe", "plain", 0755, ProgramKind::DosOrWindows},
    };
    for (const auto& c : cases) {
        const std::string path = makeFile(dir_, c.name, c.content, c.mode);
        EXPECT_EQ(classifyProgram(path), c.expected) << c.name;
    }
    EXPECT_EQ(classifyProgram(dir_ / "missing"), ProgramKind::Missing);
    // A path that goes on below a regular file is missing as well, not an error of its own.
    EXPECT_EQ(classifyProgram(dir_ / "readme.txt/below"), ProgramKind::Missing);
    EXPECT_EQ(classifyProgram(""), ProgramKind::Missing);
    // Being a directory outweighs the .EXE in the name.
    EXPECT_EQ(classifyProgram(dir_.mkdir("SUB.EXE")), ProgramKind::Directory);
    EXPECT_EQ(classifyProgram(TROVIX_STUB_PROGRAM), ProgramKind::Native);
}

TEST_F(Launcher, HandsEveryArgumentOverUnchangedAndRunsNoShell) {
    const std::string hostile = dir_ / "a$(touch x);b 'c\".txt";
    const std::vector<std::string> args = {hostile,     "-rf",          "",     "two words", "*",
                                           "`touch y`", "\xff\xfe\x80", "x\ny", "$HOME"};
    // The lambda runs at once and keeps the change of directory to the launch alone. The program
    // starts in the temporary directory, where x or y would appear if a shell had run the touch
    // commands.
    Status started = [&] {
        const testing::WorkingDirectoryGuard inDir(dir_.path());
        return launchDetached(TROVIX_STUB_PROGRAM, args);
    }();
    ASSERT_TRUE(started.ok()) << started.error().message();

    const std::string text = waitForLog(log_, 2);  // "x\ny" adds one newline of its own
    ASSERT_FALSE(text.empty());
    // The final newline is the stub's mark for the end of the call. What is left is every argument
    // ended by a NUL, so the empty argument is kept and can be compared too.
    EXPECT_EQ(splitTerminated(text.substr(0, text.size() - 1), '\0'), args);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "y"));
    expectNoChildren();
}

TEST_F(Launcher, StartsAProgramWithNoArguments) {
    ASSERT_TRUE(launchDetached(TROVIX_STUB_PROGRAM, {}).ok());
    // No argument and so no NUL, only the mark that ends the call.
    EXPECT_EQ(waitForLog(log_, 1), "\n");
    expectNoChildren();
}

TEST_F(Launcher, FailuresComeBackWithTheirReason) {
    struct Case {
        std::string path, reason;
    };
    // A copy of a program that does run, so the missing execute bit is the only thing that can
    // stop it.
    std::filesystem::copy_file(TROVIX_STUB_PROGRAM, dir_ / "not-executable");
    chmod((dir_ / "not-executable").c_str(), 0644);
    const std::vector<Case> cases = {
        {dir_ / "missing", "no such file"},
        {dir_ / "not-executable", "not marked as executable"},
        {makeFile(dir_, "text", "just text\n", 0644), "not marked as executable"},
        {makeFile(dir_, "WINAPP.EXE", "MZ\x90\x00rest", 0755), "DOS or Windows"},
        {makeFile(dir_, "noext", "MZ\x90\x00rest", 0755), "DOS or Windows"},
        {makeFile(dir_, "SETUP.BAT", "@echo off\r\ncall x\r\n", 0755), "DOS or Windows"},
        {makeFile(dir_, "APP.PIF", std::string("\x00\x78", 2), 0644), "DOS or Windows"},
        {dir_.mkdir("adir"), "directory"},
        // These pass every check before exec; only exec's own errno tells.
        {makeFile(dir_, "lost-interpreter", "#!/nonexistent/sh\n", 0755), "does not exist"},
        {makeFile(dir_, "unknown-format", "\x01\x02\x03\x04 data", 0755), "machine can run"},
    };
    for (const auto& c : cases) {
        // Each failure has to come back from the call itself, including those that arise only when
        // exec is tried in the child.
        Status s = launchDetached(c.path, {"arg"});
        ASSERT_FALSE(s.ok()) << c.path;
        EXPECT_EQ(s.error().subject, c.path);
        EXPECT_NE(s.error().reason.find(c.reason), std::string::npos)
            << c.path << ": " << s.error().message();
        EXPECT_TRUE(s.error().message().starts_with("Cannot start " + c.path + ": "))
            << s.error().message();
    }
    // The log would exist if the stub had run in any of the cases.
    EXPECT_FALSE(std::filesystem::exists(log_));
    expectNoChildren();
}

TEST_F(Launcher, ArgumentWithANulByteIsRefused) {
    // The length is given because the literal would end at the NUL. Program arguments end there
    // too, so the program would have received just "a".
    Status s = launchDetached(TROVIX_STUB_PROGRAM, {std::string("a\0b", 3)});
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().reason.find("NUL"), std::string::npos);
}

TEST_F(Launcher, StartsFromSeveralThreadsAtOnce) {
    // Four threads with five launches each make the 20 calls counted below. The arguments are
    // distinct: 0 to 4, 100 to 104, and so on up to 304.
    constexpr int kThreads = 4, kEach = 5;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // The threads only count failures, in an atomic, and the check is made after all of them
        // have been joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                if (!launchDetached(TROVIX_STUB_PROGRAM, {std::to_string(t * 100 + i)}).ok())
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, 0);
    const std::string text = waitForLog(log_, kThreads * kEach);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kThreads * kEach);
    expectNoChildren();
}

// Until the watcher tells, at most a generous bound; false when it did not.
bool waitForOutcome(int fd) {
    pollfd p{fd, POLLIN, 0};
    // poll gives 1 for data and also when the other end is closed, so true only means there is
    // something to read or an end to notice. What it was is for readEarlyEnd to tell. The bound is
    // 20 seconds.
    return poll(&p, 1, 20000) == 1;
}

// This process's standard error goes to a file while one lives, as the
// programs it starts see it.
class StderrToFile {
public:
    // The members are set in the order they are declared, so the old standard error is duplicated
    // before the constructor's body replaces it.
    explicit StderrToFile(const std::string& path)
        : saved_(dup(STDERR_FILENO)),
          file_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        dup2(file_, STDERR_FILENO);
    }
    ~StderrToFile() {
        // The original goes back before its duplicate is closed. A program started meanwhile has
        // its own copy of the file's descriptor and goes on writing there after this object is
        // gone.
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(file_);
    }

private:
    int saved_, file_;
};

struct EndCase {
    const char* name;
    std::string script;  // the program's body, after #!/bin/sh
    EarlyEnd::How how;
    int code;
    std::string lastLine;
    std::string described;  // what the status line says, "" when nothing
};
// googletest would otherwise show a parameter as its raw bytes, so the case's name is printed.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EarlyEndOf : public Launcher, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EarlyEndOf, IsToldWithItsStatusAndLastLine) {
    const EndCase& c = GetParam();
    const std::string program = makeFile(dir_, "prog", "#!/bin/sh\n" + c.script, 0755);
    const std::string seen = dir_ / "stderr.txt";
    // Starts as -1, so the check below shows that the launch really stored a descriptor.
    int outcome = -1;
    {
        // Redirected only around the launch, which is when the program inherits its standard
        // error. Messages of the test itself then go to the usual place again.
        StderrToFile redirect(seen);
        ASSERT_TRUE(launchDetached(program, {}, &outcome).ok());
    }
    ASSERT_GE(outcome, 0);
    ASSERT_TRUE(waitForOutcome(outcome));
    const std::optional<EarlyEnd> end = readEarlyEnd(outcome);
    // The test owns the descriptor and closes it once the outcome has been read.
    close(outcome);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->how, c.how);
    EXPECT_EQ(end->code, c.code);
    EXPECT_EQ(end->lastLine, c.lastLine);
    // A program that ended well is not described; its case expects an empty text even though it
    // wrote a last line.
    EXPECT_EQ(end->failed() ? describeEarlyEnd("prog", *end) : "", c.described);
    expectNoChildren();
}

// Longer than what is kept of a line: the case that uses it expects three dots and the last 300
// characters out of 5000.
const std::string kLong(5000, 'x');

// The last line counts with or without a newline at its end: of one, two and three, the unfinished
// "three" is reported. With nothing written, the colon and the text after it are left out. A
// program killed by KILL gives the signal's number, 9, as its code. The names become part of the
// test names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(
    Launcher, EarlyEndOf,
    ::testing::Values(
        EndCase{"ExitsThreeWithALine", "echo first >&2\necho 'no handler for a.doc' >&2\nexit 3\n",
                EarlyEnd::How::Exited, 3, "no handler for a.doc",
                "prog failed with status 3: no handler for a.doc"},
        EndCase{"LastLineWithoutANewline", "printf 'one\\ntwo\\r\\nthree' >&2\nexit 1\n",
                EarlyEnd::How::Exited, 1, "three", "prog failed with status 1: three"},
        EndCase{"NothingOnStandardError", "exit 2\n", EarlyEnd::How::Exited, 2, "",
                "prog failed with status 2"},
        EndCase{"KilledBySignal", "echo dying >&2\nkill -KILL $$\n", EarlyEnd::How::Signalled, 9,
                "dying", "prog ended by signal 9 (Killed): dying"},
        EndCase{"Succeeds", "echo fine >&2\nexit 0\n", EarlyEnd::How::Exited, 0, "fine", ""},
        EndCase{"LongLineKeepsItsEnd", "printf '%05000d' 0 | tr 0 x >&2\nexit 4\n",
                EarlyEnd::How::Exited, 4, "..." + kLong.substr(0, 300),
                "prog failed with status 4: ..." + kLong.substr(0, 300)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Launcher, AProgramThatKeepsRunningIsNotWaitedForAndItsStandardErrorStillComes) {
    const std::string fifo = dir_ / "go";
    // The script blocks on opening this pipe until someone opens it for writing. The test thus
    // decides when the program may go on, and no sleep has to be guessed.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string program = makeFile(
        dir_, "stays",
        "#!/bin/sh\necho started >&2\nread x < '" + fifo + "'\necho later >&2\nexit 3\n", 0755);
    // Lets the program end however the test goes.
    struct Release {
        std::string fifo;
        bool done = false;
        bool operator()() {
            for (int i = 0; i < 2000 && !done; ++i) {
                // Opened without blocking, a pipe that has no reader yet refuses a writer at once.
                // The loop tries again every 10 ms, at most 2000 times, which is about 20 seconds.
                const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    // Once the newline has been written `done` stays true, so a later call, such
                    // as the destructor's, does nothing.
                    done = write(fd, "\n", 1) == 1;
                    close(fd);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            return done;
        }
        // Also runs when an assertion leaves the test early, so the script is not left blocked on
        // the pipe. The temporary directory belongs to the fixture and is still there at that
        // time.
        ~Release() { (*this)(); }
    } release{fifo};

    const std::string seen = dir_ / "stderr.txt";
    int outcome = -1;
    {
        StderrToFile redirect(seen);
        // The watch lasts 200 ms, while the script cannot end before it is released, so the
        // outcome has to be Running.
        ASSERT_TRUE(launchDetached(program, {}, &outcome, std::chrono::milliseconds(200)).ok());
    }
    ASSERT_TRUE(waitForOutcome(outcome));
    const std::optional<EarlyEnd> end = readEarlyEnd(outcome);
    close(outcome);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->how, EarlyEnd::How::Running);
    EXPECT_FALSE(end->failed());
    // The last line written within the watched time; "later" is not there yet.
    EXPECT_EQ(end->lastLine, "started");

    ASSERT_TRUE(release());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The redirection ended with the block above, yet what the program writes after the watch must
    // still reach the file. The wait is bounded, and the check after it gives the verdict.
    while (readFile(seen) != "started\nlater\n" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFile(seen), "started\nlater\n");
    expectNoChildren();
}

// A program watched to its end (the table view) is told of it however
// late, and the launch gives its process id and the environment asked for.
TEST_F(Launcher, AProgramWatchedToItsEndIsToldOnlyThenWithItsIdAndEnvironment) {
    const std::string fifo = dir_ / "go";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The shell writes its own process id to a file, to be compared with the one the launch
    // returned. Then it blocks on the pipe, and its last line shows the two variables as it
    // received them.
    const std::string program =
        makeFile(dir_, "view",
                 "#!/bin/sh\necho $$ > '" + dir_.path() + "/pid'\nread x < '" + fifo +
                     "'\necho \"$TROVIX_STUB_LOG $TROVIX_NEW\" >&2\nexit 5\n",
                 0755);
    LaunchRequest request;
    // No window means the watch lasts until the program ends.
    request.window = std::nullopt;
    // The first entry replaces a variable the fixture has already set, the second adds a new one.
    request.environment = {"TROVIX_STUB_LOG=replaced", "TROVIX_NEW=added"};
    const std::string seen = dir_ / "stderr.txt";
    // The result needs a value before the block in which it is assigned. An error does for that,
    // as it cannot pass for a launch.
    Result<Launched> launched = Error{};
    {
        StderrToFile redirect(seen);
        launched = launchDetached(program, {}, request, true);
    }
    ASSERT_TRUE(launched.ok()) << launched.error().message();
    ASSERT_GE(launched->outcome, 0);
    EXPECT_GT(launched->pid, 0);
    // Signal 0 is not delivered; the call only checks that the process exists. The script is still
    // blocked on the pipe, so it must.
    EXPECT_EQ(kill(launched->pid, 0), 0) << "the id is the running program's";

    // Nothing is told while it runs, whatever a window would have said.
    pollfd p{launched->outcome, POLLIN, 0};
    // 0 means half a second went by without any word on the outcome.
    EXPECT_EQ(poll(&p, 1, 500), 0);
    // A blocking open waits until the script has opened its end for reading, so no retries are
    // needed here.
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\n", 1), 1);
    close(fd);
    ASSERT_TRUE(waitForOutcome(launched->outcome));
    const std::optional<EarlyEnd> end = readEarlyEnd(launched->outcome);
    close(launched->outcome);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->how, EarlyEnd::How::Exited);
    EXPECT_EQ(end->code, 5);
    // Both variables in a single line: the replaced value, a space, then the added one.
    EXPECT_EQ(end->lastLine, "replaced added");
    EXPECT_EQ(readFile(dir_ / "pid"), std::to_string(launched->pid) + "\n");
    expectNoChildren();
}

TEST_F(Launcher, AnEnvironmentEntryThatIsNoNameAndValueIsRefused) {
    LaunchRequest request;
    // No equals sign, so no name can be told from a value.
    request.environment = {"NOEQUALS"};
    EXPECT_FALSE(launchDetached(TROVIX_STUB_PROGRAM, {}, request, false).ok());
    // Five bytes with a NUL among them; the program would see only A=b.
    request.environment = {std::string("A=b\0c", 5)};
    EXPECT_FALSE(launchDetached(TROVIX_STUB_PROGRAM, {}, request, false).ok());
    expectNoChildren();
}

TEST(FindProgram, EachDirectoryInOrderExactNameThenIgnoringCase) {
    TempDir dir;
    const std::string win = dir.mkdir("win"), sys = dir.mkdir("sys"), bin = dir.mkdir("bin");
    dir.write("win/Notepad.EXE", "a");
    dir.write("sys/SYSEDIT.EXE", "b");
    dir.write("sys/sysedit.exe", "c");
    dir.write("bin/sysedit.exe", "d");
    dir.write("bin/Tool", "e");
    dir.write("bin/TOOL", "f");
    dir.mkdir("win/tool");  // a directory is no program
    // The empty entry comes first and must be passed over, not taken for the working directory.
    const std::vector<std::string> dirs = {"", win, sys, bin};

    // sys comes before bin, so its sysedit.exe wins over the equal name there. Within sys the
    // exact name wins over SYSEDIT.EXE, although that sorts first.
    EXPECT_EQ(findProgram("sysedit.exe", dirs), sys + "/sysedit.exe");
    EXPECT_EQ(findProgram("SYSEDIT.EXE", dirs), sys + "/SYSEDIT.EXE");
    EXPECT_EQ(findProgram("SysEdit.Exe", dirs), sys + "/SYSEDIT.EXE");  // first in byte order
    EXPECT_EQ(findProgram("notepad.exe", dirs), win + "/Notepad.EXE");
    // win has an exact match, but it is a directory and is passed over. In bin neither file
    // matches exactly, and TOOL comes before Tool in byte order.
    EXPECT_EQ(findProgram("tool", dirs), bin + "/TOOL");
    EXPECT_EQ(findProgram("Tool", dirs), bin + "/Tool");
    EXPECT_EQ(findProgram("absent", dirs), "");
    EXPECT_EQ(findProgram("", dirs), "");
    // bin/Tool does exist on that path from win, so it is the slash in the name that rules it out.
    EXPECT_EQ(findProgram("../bin/Tool", {win}), "");
}

TEST(FindProgram, NeverLooksInTheWorkingDirectory) {
    TempDir dir;
    dir.write("here", "x");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The file lies in the working directory, and neither directory of the list holds it. An empty
    // entry read as the current directory would find it.
    const std::string found = findProgram("here", {"", dir.mkdir("empty")});
    // Put back before the check, so the directory is restored whatever was found.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(found, "");
}

}  // namespace
}  // namespace trovix
