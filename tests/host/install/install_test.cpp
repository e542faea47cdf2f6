// Installation: what is missing is created, what exists is never touched.
#include "host/core/install/install.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>

#include "host/core/system/profile.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::readFile;
using testing::TempDir;

// Runs the viewer on `file` with `bin` first on PATH and the stand-in's log
// at `log`; its exit status, or -1.
int runViewer(const std::string& viewer, const std::string& file, const std::string& bin,
              const std::string& log, const std::string& cwd) {
    // The child gets these two variables and no others, so the search for xdg-open starts in `bin`
    // and nothing from the test's own environment reaches it. Both strings must stay alive until
    // execve, since envp holds only pointers into them.
    const std::string path = "PATH=" + bin + ":/usr/bin:/bin", stubLog = "TROVIX_STUB_LOG=" + log;
    char* const argv[] = {const_cast<char*>(viewer.c_str()), const_cast<char*>(file.c_str()),
                          nullptr};
    char* const envp[] = {const_cast<char*>(path.c_str()), const_cast<char*>(stubLog.c_str()),
                          nullptr};
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (chdir(cwd.c_str()) == 0) {
            // A pending alarm survives execve. A viewer that hangs is therefore ended by SIGALRM
            // after 30 seconds, and the parent gets -1 instead of waiting for ever.
            alarm(30);
            execve(viewer.c_str(), argv, envp);
        }
        // Reached only when chdir or execve failed. _exit skips the exit handlers and buffered
        // output the child copied from the test process, which would otherwise run or be written
        // twice.
        _exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait before the child has ended, so EINTR asks again. Any other
    // error ends the wait with -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // An ordinary exit gives its status, 0 to 255. Death by a signal gives -1, so it cannot be
    // taken for an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only names paths and creates nothing. The tables and windows directories lie some levels below
// the temporary one, so an install into a fresh directory has to make the parents too.
Settings settingsIn(const TempDir& dir) {
    Settings s;
    s.aliases["OSTREL"] = dir / "share/trovix/tables";
    s.aliases["ARBEIT"] = dir.path();
    s.windowsDir = dir / "share/trovix/windows";
    s.windowsSystemDir = dir / "share/trovix/windows/system";
    return s;
}

// Every entry under a tree with its bytes, mode and modification time.
struct Entry {
    std::string bytes;
    mode_t mode;
    std::int64_t mtimeNs;
    // Compares all three fields. A file rewritten with the same bytes still differs by its
    // modification time.
    bool operator==(const Entry&) const = default;
    // googletest finds this by its name when a comparison fails. It prints the size instead of the
    // bytes, since tables and sound are binary. The stream goes back to decimal after the octal
    // mode, or the time would come out in octal.
    friend void PrintTo(const Entry& e, std::ostream* os) {
        *os << "{" << e.bytes.size() << " bytes, mode " << std::oct << e.mode << std::dec
            << ", mtime " << e.mtimeNs << "}";
    }
};
// Keyed by path in a sorted map, so two snapshots compare equal whatever order the directory is
// read in. The root itself is not an entry.
std::map<std::string, Entry> snapshot(const std::string& root) {
    std::map<std::string, Entry> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        struct stat st;
        // lstat describes a link itself and not its target, so a dangling link can be recorded
        // too.
        lstat(e.path().c_str(), &st);
        // Only regular files are read; other entries keep an empty text. The time is one number of
        // nanoseconds: 2 s and 5 ns give 2000000005. The widening comes before the multiplication
        // so that the product is formed in 64 bits.
        out[e.path()] = Entry{S_ISREG(st.st_mode) ? readFile(e.path()) : std::string(), st.st_mode,
                              std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return out;
}

// The rows of `column` in table order, or an error text.
std::string rowsOf(const std::string& file, const std::string& table, const std::string& column) {
    sqlite3* db = nullptr;
    // Read-only and without the create flag, so a table that was not installed shows as "cannot
    // open" and is not made by the check itself. SQLite usually hands out a handle even when
    // opening fails, hence the close on that path.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open";
    }
    // A missing table, column or `seq` already fails when the statement is prepared and gives an
    // "error: " text. An empty result therefore also tells that the table has the columns asked
    // for.
    const std::string sql = "SELECT " + column + " FROM " + table + " ORDER BY seq";
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        out = std::string("error: ") + sqlite3_errmsg(db);
    } else {
        // Each row adds the same fixed text whatever its value is: two rows give "row;row;".
        while (sqlite3_step(st) == SQLITE_ROW)
            out += "row;";
    }
    // The statement goes first, because SQLite refuses to close a connection that still has one.
    // After a failed prepare `st` is null, and finalizing null does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Reads a little-endian number by starting at its highest byte: 0x22 0x56 gives 0x56, then 0x5622,
// which is 22050. The cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
// The caller must see that `at + bytes` lies within the string.
std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

TEST(Install, CreatesEverythingThatIsMissing) {
    TempDir dir;
    const Settings s = settingsIn(dir);
    // Every failure is reported with its own message before the checks below go on, so a missing
    // file comes with its cause.
    const std::vector<Error> failures = installMissing(s);
    for (const auto& f : failures)
        ADD_FAILURE() << f.message();

    const std::string tables = s.aliases.at("OSTREL");
    EXPECT_EQ(rowsOf(tables + "/DIRS.DB", "dirs", "directory"), "");
    EXPECT_EQ(rowsOf(tables + "/files.db", "files", "Files"), "");
    EXPECT_TRUE(std::filesystem::is_directory(s.windowsSystemDir));

    const std::string winIni = s.windowsDir + "/win.ini";
    EXPECT_EQ(readProfileFile(winIni, "Extensions", "txt"), "xdg-open ^.txt");
    for (const char* ext : {"doc", "pdf", "png", "jpg", "html", "odt"}) {
        EXPECT_EQ(readProfileFile(winIni, "Extensions", ext), std::string("xdg-open ^.") + ext);
    }
    // SQLite files of other extensions go to this program's table view.
    for (const char* ext : {"sqlite", "sqlite3", "db3"}) {
        EXPECT_EQ(readProfileFile(winIni, "Extensions", ext),
                  std::string("trovix --table ^.") + ext);
    }
    // Programs and host documents are dispatched before win.ini is asked.
    for (const char* ext : {"exe", "bat", "pif", "db", "dbf"}) {
        EXPECT_EQ(readProfileFile(winIni, "Extensions", ext), "") << ext;
    }

    const std::string viewer = s.windowsDir + "/trovix.exe";
    struct stat st;
    ASSERT_EQ(stat(viewer.c_str(), &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so the comparison
    // requires those to be clear as well.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // The viewer hands its one argument, whatever it holds, to xdg-open: a
    // recording one, first on PATH, here.
    const std::string bin = dir.mkdir("bin");
    std::filesystem::copy_file(TROVIX_STUB_PROGRAM, bin + "/xdg-open");
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    const std::string log = dir / "xdg-open.log";
    // A leading dash, a command substitution, spaces and both kinds of quote. Were the text
    // evaluated by a shell, M would appear in the working directory, which is the temporary one;
    // were it split, the log would show several arguments.
    const std::string file = "-rf $(touch M) it's \"a\".txt";
    EXPECT_EQ(runViewer(viewer, file, bin, log, dir.path()), 0);
    // The log holds each argument followed by a NUL and each call followed by a newline, so this
    // text means one call with exactly one argument.
    EXPECT_EQ(readFile(log), file + std::string(1, '\0') + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "M"));
    EXPECT_EQ(readFile(s.windowsDir + "/tataa.wav"), generatedChime());

    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(s.windowsDir)) {
        // A leading dot is taken as the mark of a temporary name. Only the windows directory
        // itself is looked through, not the one below it.
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    }
}

TEST(Install, ASecondRunChangesNothing) {
    TempDir dir;
    const Settings s = settingsIn(dir);
    ASSERT_TRUE(installMissing(s).empty());
    const auto before = snapshot(dir.path());
    // Guards against comparing two nearly empty trees. The files and directories checked in the
    // test above, with their parents, already make ten entries.
    ASSERT_GE(before.size(), 8u);
    EXPECT_TRUE(installMissing(s).empty());
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(Install, LeavesExistingFilesOfAnyContentOrCaseAlone) {
    TempDir dir;
    const Settings s = settingsIn(dir);
    const std::string tables = s.aliases.at("OSTREL");
    // The names differ in case from the DIRS.DB and win.ini that an install creates, and the
    // contents are invalid or empty. Only the presence of a name in some case may decide.
    dir.write("share/trovix/tables/dirs.db", "not a table at all");
    dir.write("share/trovix/tables/files.db", "");
    dir.write("share/trovix/windows/WIN.INI", "[Extensions]\ntxt=mine ^.txt\n");
    dir.write("share/trovix/windows/tataa.wav", "x");
    const std::string viewer = dir.write("share/trovix/windows/trovix.exe", "my viewer");
    // Without the execute bits, so the snapshot also shows whether the mode of an existing viewer
    // was put back to 0755.
    chmod(viewer.c_str(), 0600);
    dir.mkdir("share/trovix/windows/system");
    const auto before = snapshot(dir.path());

    EXPECT_TRUE(installMissing(s).empty());
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_FALSE(std::filesystem::exists(tables + "/DIRS.DB"));
    EXPECT_FALSE(std::filesystem::exists(s.windowsDir + "/win.ini"));
}

TEST(Install, ADanglingLinkIsNotWrittenThrough) {
    TempDir dir;
    const Settings s = settingsIn(dir);
    // The directory has to be there before a link can be placed in it.
    dir.mkdir("share/trovix/windows");
    const std::string target = dir / "elsewhere.ini";
    // A check that follows links would call win.ini missing, and an ordinary creating open would
    // then make the target. The link itself has to count as existing.
    std::filesystem::create_symlink(target, s.windowsDir + "/win.ini");
    EXPECT_TRUE(installMissing(s).empty());
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(Install, ReportsWhatCannotBeCreated) {
    TempDir dir;
    Settings s = settingsIn(dir);
    // A file where a directory should be stops even root.
    const std::string blocker = dir.write("blocker", "keep");
    s.windowsDir = blocker + "/windows";
    s.windowsSystemDir = blocker + "/windows/system";
    s.aliases["OSTREL"] = blocker;

    const std::vector<Error> failures = installMissing(s);
    // Stops here on another count, since the lines below index the list. There is one failure for
    // each directory, in the order tables, windows, system, and none for the files that belong in
    // them.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].subject, blocker);
    EXPECT_EQ(failures[1].subject, blocker + "/windows");
    EXPECT_EQ(failures[2].subject, blocker + "/windows/system");
    for (const auto& f : failures) {
        EXPECT_TRUE(f.message().starts_with("Cannot create " + f.subject + ": ")) << f.message();
    }
    EXPECT_EQ(readFile(blocker), "keep");
}

TEST(GeneratedChime, IsAShortMonoPcmWave) {
    const std::string wav = generatedChime();
    // 44 bytes are the 12 of the RIFF header, the 24 of the format chunk and the 8 that open the
    // data chunk. The fixed offsets below, and the subtractions from the size, rely on this.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size does not count the tag and the size field themselves, 8 bytes together.
    EXPECT_EQ(le(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(wav, 16, 4), 16u);
    EXPECT_EQ(le(wav, 20, 2), 1u);  // PCM
    EXPECT_EQ(le(wav, 22, 2), 1u);  // mono
    const std::uint32_t rate = le(wav, 24, 4), bits = le(wav, 34, 2);
    EXPECT_TRUE(rate == 8000 || rate == 22050) << rate;
    EXPECT_TRUE(bits == 8 || bits == 16) << bits;
    EXPECT_EQ(le(wav, 32, 2), bits / 8);         // block align
    EXPECT_EQ(le(wav, 28, 4), rate * bits / 8);  // byte rate
    EXPECT_EQ(wav.substr(36, 4), "data");
    const std::uint32_t data = le(wav, 40, 4);
    // The data chunk comes right after the format chunk and runs to the end, with nothing behind
    // it.
    EXPECT_EQ(data, wav.size() - 44);
    // Bytes divided by bytes per second: at 22050 Hz and 16 bits that is 44100 a second, so 13230
    // bytes would last 0.3 s.
    const double seconds = double(data) / (rate * bits / 8);
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 0.5);

    // Sound, not silence, soft, and quiet at both ends so it does not click.
    ASSERT_EQ(bits, 16u);
    // `i` counts samples of two bytes from byte 44 on. The cast to 16 signed bits turns 0xFFFF
    // into -1 instead of 65535.
    auto sample = [&](std::size_t i) { return std::int16_t(le(wav, 44 + 2 * i, 2)); };
    const std::size_t n = data / 2;
    int peak = 0;
    for (std::size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::abs(int(sample(i))));
    EXPECT_GT(peak, 3000);
    EXPECT_LT(peak, 30000);
    EXPECT_LT(std::abs(int(sample(0))), 500);
    EXPECT_LT(std::abs(int(sample(n - 1))), 500);
}

}  // namespace
}  // namespace trovix
