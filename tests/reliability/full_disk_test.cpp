// A disk that fills while the form refills its tables: the failure is on
// the status line, the tables keep the listing they had, and once there is
// room again the next move works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/form/harness.h"
#include "tests/reliability/reliability_support.h"

namespace trovix::testing {
namespace {

constexpr int kBigEntries = 3000;

// c/SMALL with one subdirectory and one file; c/BIG with far more rows
// than the disk takes.
void makeTree(FormHarness& h) {
    h.dir.mkdir("c/SMALL/ONE");
    h.dir.write("c/SMALL/one.txt", "1");
    const std::string big = h.dir.mkdir("c/BIG");
    const std::string longName(180, 'x');
    for (int i = 0; i < kBigEntries; ++i) {
        ::mkdir((big + "/" + longName + std::to_string(i)).c_str(), 0755);
        writeBytes(big + "/" + longName + std::to_string(i) + ".txt", "");
    }
}

// Runs in the child whose table directory has little room.
std::string refillIntoAFullDisk(FormHarness& h) {
    alarm(120);
    h.start();
    h.trovix->moveTo("C:\\SMALL\\");
    const Rows oldDirs = {"C:\\", "C:\\SMALL\\ONE\\"};
    const Rows oldFiles = {"one.txt"};
    if (h.dirsRows() != oldDirs || h.filesRows() != oldFiles)
        return "the small listing did not fit";
    const std::size_t from = h.frontEnd.statusLines.size();
    h.trovix->moveTo("C:\\BIG\\");
    std::string problems;
    bool said = false;
    for (std::size_t i = from; i < h.frontEnd.statusLines.size(); ++i) {
        const std::string& l = h.frontEnd.statusLines[i];
        said = said || (l.find("Cannot change table :Ostrel:DIRS.DB") != std::string::npos &&
                        l.find("keeps its earlier rows") != std::string::npos);
    }
    if (!said) {
        problems += "no status line tells of the failed refill:";
        for (std::size_t i = from; i < h.frontEnd.statusLines.size(); ++i)
            problems += "\n  " + h.frontEnd.statusLines[i];
        problems += "\n";
    }
    if (h.dirsRows() != oldDirs)
        problems += "DIRS.DB lost its rows: " + std::to_string(h.dirsRows().size()) + "; ";
    if (h.filesRows() != oldFiles)
        problems += "files.db lost its rows: " + std::to_string(h.filesRows().size()) + "; ";
    if (h.items("pathsList") != oldDirs)
        problems += "the path list does not show the kept rows; ";
    for (const char* file : {"DIRS.DB", "files.db"}) {
        const std::string answer = integrity(h.tablesDir + "/" + file);
        if (answer != "ok")
            problems += std::string(file) + ": " + answer + "; ";
        if (std::filesystem::exists(h.tablesDir + "/" + file + "-journal"))
            problems += std::string(file) + " has a journal left; ";
    }
    // Room enough for a small listing: the next move works.
    const std::size_t again = h.frontEnd.statusLines.size();
    h.trovix->moveTo("C:\\SMALL\\");
    if (h.frontEnd.statusLines.size() != again)
        problems += "a small refill after the failure failed: " + h.frontEnd.statusLines.back();
    if (h.dirsRows() != oldDirs || h.filesRows() != oldFiles)
        problems += "the small refill after the failure is wrong; ";
    return problems;
}

TEST(FullDisk, SmallFileSystemAsTheTableDirectory) {
    FormHarness h;
    makeTree(h);
    const std::string result = inChild([&] {
        // The tables move onto a 256 KiB tmpfs mounted over their directory,
        // in a mount namespace of the child's own.
        const std::string dirs = readFile(h.tablesDir + "/DIRS.DB");
        const std::string files = readFile(h.tablesDir + "/files.db");
        if (!mountSmallTmpfs(h.tablesDir, "256k"))
            return std::string("SKIP");
        writeBytes(h.tablesDir + "/DIRS.DB", dirs);
        writeBytes(h.tablesDir + "/files.db", files);
        return refillIntoAFullDisk(h);
    });
    if (result == "SKIP")
        GTEST_SKIP() << "this machine refuses a tmpfs mount";
    EXPECT_EQ(result, "");
}

// Where mounting is refused, a file size limit stops the writes the same
// way, with EFBIG where a full disk gives ENOSPC.
TEST(FullDisk, FileSizeLimitInPlaceOfAFullDisk) {
    FormHarness h;
    makeTree(h);
    const std::string result = inChild([&] {
        if (!limitFileSize(128 * 1024))
            return std::string("setrlimit failed");
        return refillIntoAFullDisk(h);
    });
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace trovix::testing
