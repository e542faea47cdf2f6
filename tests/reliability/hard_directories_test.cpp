// Directories that vanish, cannot be read, loop through symbolic links or
// lie deeper than PATH_MAX: each gives a message on the status line, leaves
// tables that agree with the lists and with SQLite's check, and never hangs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/form/harness.h"
#include "tests/reliability/reliability_support.h"

namespace trovix::testing {
namespace {

std::string join(const Rows& rows) {
    std::string out;
    for (const auto& r : rows)
        out += r + "\n";
    return out;
}

// What is wrong with the tables and lists now; "" when they agree, pass
// SQLite's check and the directory table holds `dirs`.
std::string consistency(FormHarness& h, const Rows& dirs) {
    std::string problems;
    if (h.dirsRows() != h.items("pathsList"))
        problems += "the path list is not DIRS.DB; ";
    if (h.filesRows() != h.items("Dateilist"))
        problems += "the file list is not files.db; ";
    if (h.dirsRows() != dirs)
        problems += "DIRS.DB holds:\n" + join(h.dirsRows());
    for (const char* file : {"DIRS.DB", "files.db"}) {
        const std::string answer = integrity(h.tablesDir + "/" + file);
        if (answer != "ok")
            problems += std::string(file) + ": " + answer + "; ";
    }
    return problems;
}

// "" when some status line since `from` holds `text`, else what they say.
std::string reported(FormHarness& h, std::size_t from, const std::string& text) {
    for (std::size_t i = from; i < h.frontEnd.statusLines.size(); ++i) {
        if (h.frontEnd.statusLines[i].find(text) != std::string::npos)
            return "";
    }
    Rows since(h.frontEnd.statusLines.begin() + static_cast<long>(from),
               h.frontEnd.statusLines.end());
    return "no status line with \"" + text + "\" among:\n" + join(since);
}

// Runs `body` in a child with a deadline: a hang or a crash is a failure.
std::string bounded(const std::function<std::string()>& body, bool asNobody = false) {
    return inChild(
        [&] {
            alarm(60);
            return body();
        },
        asNobody);
}

// A move into it is refused: the listing it was chosen from stays.
TEST(HardDirectories, ADirectoryThatVanishedIsReportedAndTheListingBeforeStays) {
    FormHarness h;
    h.dir.mkdir("c/DATA/GONE/SUB");
    h.dir.write("c/DATA/GONE/x.txt", "x");
    h.setDirsRows({"C:\\DATA\\"});
    EXPECT_EQ(bounded([&] {
                  h.start();
                  h.doubleClickItem("pathsList", "C:\\DATA\\");
                  std::filesystem::remove_all(h.cRoot + "/DATA/GONE");
                  std::size_t from = h.frontEnd.statusLines.size();
                  h.doubleClickItem("pathsList", "C:\\DATA\\GONE\\");
                  std::string problems = reported(h, from, "C:\\DATA\\GONE");
                  problems += consistency(h, {"C:\\", "C:\\DATA\\GONE\\"});
                  if (!h.filesRows().empty())
                      problems += "files of a vanished directory; ";
                  // The current directory vanishes too; a new pattern then says so.
                  std::filesystem::remove_all(h.cRoot + "/DATA");
                  from = h.frontEnd.statusLines.size();
                  h.typePattern("*.TXT");
                  problems += reported(h, from, "No such file or directory");
                  problems += consistency(h, {"C:\\", "C:\\DATA\\GONE\\"});
                  return problems;
              }),
              "");
}

TEST(HardDirectories, ADirectoryThatCannotBeReadIsReported) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become an ordinary user";
    if (!canBecomeNobody())
        GTEST_SKIP() << "changing the user id is refused here";
    for (mode_t mode : {mode_t{0}, mode_t{0111}}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        FormHarness h;
        h.dir.mkdir("c/DATA/LOCKED/SUB");
        h.dir.write("c/DATA/LOCKED/secret.txt", "s");
        h.setDirsRows({"C:\\DATA\\"});
        const ParentsOpened opened(h.dir.path());
        for (const auto& e : std::filesystem::recursive_directory_iterator(h.dir.path()))
            lchown(e.path().c_str(), 65534, 65534);
        lchown(h.dir.path().c_str(), 65534, 65534);
        chmod((h.cRoot + "/DATA/LOCKED").c_str(), mode);
        EXPECT_EQ(bounded(
                      [&] {
                          h.start();
                          h.doubleClickItem("pathsList", "C:\\DATA\\");
                          const std::size_t from = h.frontEnd.statusLines.size();
                          h.doubleClickItem("pathsList", "C:\\DATA\\LOCKED\\");
                          std::string problems = reported(h, from, "Permission denied");
                          problems += reported(h, from, "C:\\DATA\\LOCKED");
                          problems += consistency(h, {"C:\\", "C:\\DATA\\"});
                          if (!h.filesRows().empty())
                              problems += "files of an unreadable directory; ";
                          return problems;
                      },
                      true),
                  "");
        chmod((h.cRoot + "/DATA/LOCKED").c_str(), 0755);
    }
}

TEST(HardDirectories, SymbolicLinkLoopsEndInAMessage) {
    FormHarness h;
    const std::string loop = h.dir.mkdir("c/L");
    ASSERT_EQ(symlink(".", (loop + "/self").c_str()), 0);
    ASSERT_EQ(symlink("b", (loop + "/a").c_str()), 0);  // a two-link cycle
    ASSERT_EQ(symlink("a", (loop + "/b").c_str()), 0);
    ASSERT_EQ(symlink("me", (loop + "/me").c_str()), 0);
    h.setDirsRows({"C:\\L\\"});
    EXPECT_EQ(bounded([&] {
                  h.start();
                  h.doubleClickItem("pathsList", "C:\\L\\");
                  // Links that lead nowhere are no directories.
                  std::string problems = consistency(h, {"C:\\", "C:\\L\\self\\"});
                  // Deeper and deeper through the same link, until the system refuses.
                  std::string dir = "C:\\L\\";
                  Rows chain = {"C:\\"};
                  const std::size_t from = h.frontEnd.statusLines.size();
                  for (int depth = 1; depth <= 45 && problems.empty(); ++depth) {
                      chain.push_back(dir);
                      dir += "self\\";
                      h.doubleClickItem("pathsList", dir);
                      if (h.frontEnd.statusLines.size() > from)
                          break;
                      Rows want = chain;
                      want.push_back(dir + "self\\");
                      problems += consistency(h, want);
                  }
                  problems += reported(h, from, "Too many levels of symbolic links");
                  // The move there is refused: the listing it was chosen from stays.
                  chain.back() = dir;
                  problems += consistency(h, chain);
                  return problems;
              }),
              "");
}

// c/DEEP/<name>/<name>/... with `levels` names of 200 bytes, made relative
// to each directory so that no call sees the whole path.
void makeDeep(const std::string& top, int levels, const std::string& name) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        mkdirat(fd, name.c_str(), 0755);
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0) {
        int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
        ::close(file);
        ::close(fd);
    }
}

// Removes what makeDeep made, from the bottom, relative to each directory.
void removeDeep(int parent, const std::string& name) {
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        if (faccessat(fd, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
            removeDeep(fd, name);
        unlinkat(fd, "bottom.txt", 0);
        ::close(fd);
    }
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

TEST(HardDirectories, PathsLongerThanPathMaxAreReportedNotFollowed) {
    FormHarness h;
    const std::string name(200, 'n');
    const int levels = PATH_MAX / 200 + 3;
    const std::string top = h.dir.mkdir("c/DEEP");
    makeDeep(top, levels, name);
    h.setDirsRows({"C:\\DEEP\\"});
    const std::string result = bounded([&] {
        h.start();
        h.doubleClickItem("pathsList", "C:\\DEEP\\");
        std::string dir = "C:\\DEEP\\";
        Rows chain = {"C:\\"};
        std::string problems;
        const std::size_t from = h.frontEnd.statusLines.size();
        int depth = 0;
        for (; depth < levels && problems.empty(); ++depth) {
            chain.push_back(dir);
            dir += name + "\\";
            h.doubleClickItem("pathsList", dir);
            if (h.frontEnd.statusLines.size() > from)
                break;
            Rows want = chain;
            if (depth + 1 < levels)
                want.push_back(dir + name + "\\");
            problems += consistency(h, want);
        }
        if (h.cRoot.size() + dir.size() < PATH_MAX)
            problems += "refused a path shorter than PATH_MAX; ";
        problems += reported(h, from, "File name too long");
        chain.back() = dir;  // the listing the refused move was chosen from
        problems += consistency(h, chain);
        return problems;
    });
    int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    removeDeep(topFd, name);
    ::close(topFd);
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace trovix::testing
