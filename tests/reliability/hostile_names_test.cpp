// File and directory names that a shell would take apart, on every way a
// file is opened and in both lists: each is listed and stored byte-exact,
// opens the right file with the right argument vector, and runs nothing else.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "tests/form/harness.h"
#include "tests/reliability/reliability_support.h"

namespace trovix::testing {
namespace {

using Document = engine::FrontEnd::Document;

// One call the recorder saw: argv[0], the file that ran, argv[1..].
struct Call {
    std::string argv0, exe;
    Rows args;
    bool operator==(const Call&) const = default;
};

std::vector<Call> calls(const std::string& log) {
    std::vector<Call> out;
    const std::string text = readFile(log);
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\0') {
            field += text[i];
            continue;
        }
        fields.push_back(field);
        field.clear();
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            Call c;
            if (fields.size() >= 3) {
                c.argv0 = fields[0];
                c.exe = fields[1];
                c.args.assign(fields.begin() + 3, fields.end());
            }
            out.push_back(c);
            fields.clear();
        }
    }
    return out;
}

// The hostile parts of the names; each is tried with every extension.
std::vector<std::string> hostileStems() {
    return {"a$(touch M)",
            "a;touch M;",
            "a`touch M`",
            "a'b\"c",
            "a\ntouch M\n",
            "-rf",
            "--help",
            "a\xff\xfe"
            "b",
            "a b  c\td",
            "a|touch M&&x>M",
            "$HOME%PATH%~!#",
            "a:b<M",
            "\xc3\xa9t\xc3\xa9 \xe4\xb8\xad",
            "[x]{y}=z,"};
}

struct Route {
    const char* ext;
    const char* how;
};
const Route kRoutes[] = {{".txt", "association"}, {".xyz", "viewer"},  {".exe", "program"},
                         {".bat", "program"},     {".pif", "program"}, {".db", "document"}};

// A name of `stem` and `ext`; the empty stem stands for one of 255 bytes.
std::string nameOf(const std::string& stem, const std::string& ext) {
    if (stem.empty())
        return std::string(255 - ext.size(), 'L') + ext;
    return stem + ext;
}

class HostileNames : public ::testing::Test {
protected:
    void SetUp() override {
        // Real processes: the recorder checks what the kernel really ran.
        h.launchForReal();
        log = h.dir / "calls.log";
        setenv("TROVIX_RECORD_LOG", log.c_str(), 1);
        scratch = h.dir.mkdir("scratch");
        // Programs start in this process's directory: a command run by a
        // shell by mistake would leave its marker M here.
        inScratch.emplace(scratch);
        copyExecutable(TROVIX_RECORDER_PROGRAM, h.winDir + "/rec.exe");
        std::filesystem::remove(h.winDir + "/trovix.exe");
        copyExecutable(TROVIX_RECORDER_PROGRAM, h.winDir + "/trovix.exe");
        writeBytes(h.winDir + "/win.ini", "[Extensions]\ntxt=rec.exe ^.txt\n");
        data = h.dir.mkdir("c/DATA");
    }

    // Puts a file of the route's kind at `hostPath`.
    void plant(const std::string& hostPath, const Route& r) {
        if (std::string(r.how) == "program")
            copyExecutable(TROVIX_RECORDER_PROGRAM, hostPath);
        else
            writeBytes(hostPath, "content");
    }

    // Double-clicks `name` in the file list and checks what ran; the
    // directory shown is `dirHost` on the host, `dirDos` in the form.
    void openAndCheck(const std::string& name, const Route& r, const std::string& dirHost,
                      const std::string& dirDos) {
        const std::string hostPath = dirHost + "/" + name;
        const std::size_t before = calls(log).size();
        h.doubleClickItem("Dateilist", name);
        ++opened;
        const std::string how = r.how;
        if (how == "document") {
            ASSERT_FALSE(h.frontEnd.opened.empty());
            if (!(h.frontEnd.opened.back() ==
                  RecordingFrontEnd::Opened{Document::TableView, dirDos + name}))
                ++mismatches;
            return;
        }
        for (int i = 0; i < 500 && calls(log).size() == before; ++i)
            usleep(10000);
        const auto now = calls(log);
        if (now.size() != before + 1) {
            ++mismatches;
            ADD_FAILURE() << how << ": " << now.size() - before << " calls for " << name;
            return;
        }
        Call want;
        if (how == "program") {
            want = {hostPath, hostPath, {}};
        } else {
            const std::string program = h.winDir + (how == "viewer" ? "/trovix.exe" : "/rec.exe");
            want = {program, program, {hostPath}};
        }
        if (!(now.back() == want)) {
            ++mismatches;
            ADD_FAILURE() << how << " of " << name << ": argv[0] " << now.back().argv0 << ", ran "
                          << now.back().exe << ", " << now.back().args.size() << " arguments";
        }
    }

    // Entries named M anywhere in the machine: each would be a command run.
    long markers() {
        long n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(h.dir.path(), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            n += it->path().filename() == "M";
        return n;
    }

    EnvironmentGuard logGuard{{"TROVIX_RECORD_LOG"}};
    FormHarness h;
    std::optional<WorkingDirectoryGuard> inScratch;  // left before the fixture goes
    std::string log, scratch, data;
    long mismatches = 0, opened = 0;
};

TEST_F(HostileNames, AreListedByteExactAndOpenTheRightFileOnEveryRoute) {
    std::vector<std::string> stems = hostileStems();
    stems.push_back("");  // the 255-byte names
    std::vector<std::pair<std::string, const Route*>> files;
    for (const std::string& stem : stems) {
        for (const Route& r : kRoutes) {
            files.emplace_back(nameOf(stem, r.ext), &r);
            plant(data + "/" + files.back().first, r);
        }
    }
    // Names no DOS path can carry stay out of both lists, and only they.
    writeBytes(data + "/back\\slash.txt", "x");
    ::mkdir((data + "/dir\\slash").c_str(), 0755);
    std::vector<std::string> dirs;
    for (const std::string& stem : stems) {
        dirs.push_back(stem.empty() ? std::string(255, 'D') : "d" + stem);
        ::mkdir((data + "/" + dirs.back()).c_str(), 0755);
    }

    h.setDirsRows({"C:\\DATA\\"});
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");

    std::set<std::string> wantFiles, wantDirs = {"C:\\"};
    for (const auto& f : files)
        wantFiles.insert(f.first);
    for (const auto& d : dirs)
        wantDirs.insert("C:\\DATA\\" + d + "\\");
    const Rows stored = h.filesRows();
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), wantFiles);
    EXPECT_EQ(stored.size(), wantFiles.size());
    EXPECT_EQ(h.items("Dateilist"), stored) << "the list shows files.db as stored";
    const Rows storedDirs = h.dirsRows();
    EXPECT_EQ(std::set<std::string>(storedDirs.begin(), storedDirs.end()), wantDirs);
    EXPECT_EQ(h.items("pathsList"), storedDirs);

    for (const auto& [name, route] : files) {
        SCOPED_TRACE(std::string(route->how) + " " + name);
        openAndCheck(name, *route, data, "C:\\DATA\\");
    }

    // Inside each hostile directory, the same holds for its path.
    for (const std::string& d : dirs) {
        SCOPED_TRACE("directory " + d);
        const std::string dirHost = data + "/" + d;
        const std::string dirDos = "C:\\DATA\\" + d + "\\";
        writeBytes(dirHost + "/inner.txt", "i");
        copyExecutable(TROVIX_RECORDER_PROGRAM, dirHost + "/run.exe");
        h.doubleClickItem("pathsList", dirDos);
        EXPECT_EQ(h.value("Verzeichnis"), dirDos);
        EXPECT_EQ(h.filesRows(), (Rows{"inner.txt", "run.exe"}));
        openAndCheck("inner.txt", kRoutes[0], dirHost, dirDos);
        openAndCheck("run.exe", kRoutes[2], dirHost, dirDos);
        h.doubleClickItem("pathsList", "C:\\DATA\\");
    }

    EXPECT_EQ(markers(), 0);
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(h.frontEnd.boxes.empty());
    EXPECT_EQ(h.frontEnd.statusLines, Rows{});
    std::printf(
        "hostile names: %zu files, %zu directories, %ld opened, markers %ld, "
        "argument mismatches %ld\n",
        files.size(), dirs.size(), opened, markers(), mismatches);
}

}  // namespace
}  // namespace trovix::testing
