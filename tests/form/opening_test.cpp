// Opening files by type: the instruction line, the system files, host
// documents, programs, win.ini associations and the fallback viewer, with
// stand-in programs that record the arguments they get.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <ostream>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/form/harness.h"
#include "tests/support/guards.h"

namespace trovix::testing {
namespace {

using Args = std::vector<std::string>;
using Box = RecordingFrontEnd::Box;
using Document = engine::FrontEnd::Document;

class Opening : public ::testing::Test {
protected:
    void SetUp() override {
        h.dir.mkdir("c/DATA");
        h.dir.mkdir("win/system");
        // The fallback viewer and the associated programs are stand-ins.
        std::filesystem::remove(h.winDir + "/trovix.exe");
        stub(h.winDir + "/trovix.exe");
        stub(h.winDir + "/notepad.exe");
        stub(h.winDir + "/edit.exe");
        stub(h.winDir + "/view.exe");
        stub(h.winDir + "/Program Files/viewer");
        h.dir.write("win/win.ini",
                    "[Extensions]\n"
                    "txt=notepad.exe ^.txt\n"
                    "c=edit.exe ^.c\n"
                    "v=view.exe /r ^.v\n"
                    "whole=view.exe\n"
                    "sp=\"W:\\Program Files\\viewer\" ^.sp\n"
                    "ini=notepad.exe ^.ini\n"
                    "db=notepad.exe ^.db\n"
                    "exe=notepad.exe ^.exe\n");
        h.setDirsRows({"C:\\DATA\\"});
    }

    static void stub(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(TROVIX_STUB_PROGRAM, path,
                                   std::filesystem::copy_options::overwrite_existing);
        chmod(path.c_str(), 0755);
    }

    // Opens the form in C:\DATA\ holding `name` and double-clicks it.
    void openFile(const std::string& name) {
        h.dir.write("c/DATA/" + name, "content");
        h.start();
        h.doubleClickItem("pathsList", "C:\\DATA\\");
        h.doubleClickItem("Dateilist", name);
    }

    // The arguments of each start of the program with this file name the
    // host was asked for, in order; the requests are recorded as they are
    // made, so an empty answer means it was not run.
    std::vector<Args> calls(const std::string& program) const {
        std::vector<Args> out;
        for (const FormHarness::Launched& l : h.launched) {
            if (std::filesystem::path(l.hostPath).filename() == program)
                out.push_back(l.args);
        }
        return out;
    }

    // Every start asked for, as "program arg...", to show what else ran.
    std::string allCalls() const {
        std::string text;
        for (const FormHarness::Launched& l : h.launched) {
            text += std::filesystem::path(l.hostPath).filename().string();
            for (const std::string& a : l.args)
                text += " " + a;
            text += "\n";
        }
        return text;
    }

    std::string hostPath(const std::string& name) { return h.cRoot + "/DATA/" + name; }

    FormHarness h;
};

TEST_F(Opening, ClickWritesTheInstructionLine) {
    h.dir.write("c/DATA/README.TXT", "r");
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.clickItem("Dateilist", "README.TXT");
    EXPECT_EQ(h.value("Anleitung"), "To start the file README.TXT Doubleclick it!");
}

struct AssociationCase {
    const char* name;
    const char* file;
    const char* program;
    Args argsBeforePath;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AssociationCase& c, std::ostream* os) {
    *os << c.name;
}

class Association : public Opening, public ::testing::WithParamInterface<AssociationCase> {};

TEST_P(Association, RunsTheCommandBeforeThePlaceholderWithThePathLast) {
    const AssociationCase& c = GetParam();
    openFile(c.file);
    Args expected = c.argsBeforePath;
    expected.push_back(hostPath(c.file));
    EXPECT_EQ(calls(c.program), std::vector<Args>{expected});
    EXPECT_EQ(h.launched.size(), 1u) << allCalls();
    EXPECT_TRUE(h.frontEnd.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, Association,
    ::testing::Values(AssociationCase{"ThreeLetters", "README.TXT", "notepad.exe", {}},
                      AssociationCase{"OneLetter", "main.c", "edit.exe", {}},
                      AssociationCase{"WordsBeforeThePlaceholder", "pic.v", "view.exe", {"/r"}},
                      AssociationCase{"NoPlaceholder", "x.whole", "view.exe", {}},
                      AssociationCase{"QuotedProgramWithSpaces", "x.sp", "viewer", {}},
                      AssociationCase{"LowerCaseExtension", "readme.txt", "notepad.exe", {}},
                      AssociationCase{"HostileName", "a$(touch x);b 'c\".txt", "notepad.exe", {}},
                      AssociationCase{"LeadingDash", "-rf.txt", "notepad.exe", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With real processes: the stand-in records its arguments in the log.
TEST_F(Opening, HostileNameRunsNothingElse) {
    const std::string logs = h.dir.mkdir("logs");
    const EnvironmentGuard logGuard("TROVIX_STUB_LOG", logs);
    h.launchForReal();
    const std::string name = "a$(touch M);touch N;`touch O`.txt";
    {
        // Programs start in this process's directory: a command run by
        // mistake would leave its marker there.
        const WorkingDirectoryGuard inFixture(h.dir.path());
        openFile(name);
    }
    // One record: the arguments, each ended by a NUL, then a newline.
    const std::string log = logs + "/notepad.exe.log";
    const std::string record = hostPath(name) + std::string(1, '\0') + "\n";
    std::string text;
    for (int i = 0; i < 2000 && text.size() < record.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = readFile(log);
    }
    EXPECT_EQ(text, record);
    EXPECT_TRUE(h.launched.empty());
    for (const char* marker : {"M", "N", "O", "x"}) {
        EXPECT_FALSE(std::filesystem::exists(h.dir / marker)) << marker;
    }
}

class Viewer : public Opening, public ::testing::WithParamInterface<const char*> {};

TEST_P(Viewer, TakesAFileWithNoAssociationWithThePathAsItsOneArgument) {
    openFile(GetParam());
    const std::vector<FormHarness::Launched> viewer = {
        {h.winDir + "/trovix.exe", {hostPath(GetParam())}}};
    EXPECT_EQ(h.launched, viewer) << allCalls();
    EXPECT_TRUE(h.frontEnd.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, Viewer, ::testing::Values("photo.xyz", "READ", "two.dots.xyz"),
                         [](const auto& info) {
                             std::string n;
                             for (const char* c = info.param; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

TEST_F(Opening, NoAssociationAndNoViewerIsSorry) {
    std::filesystem::remove(h.winDir + "/trovix.exe");
    openFile("photo.xyz");
    const std::vector<Box> sorry = {{"I'm sorry", "No executable for this file"}};
    EXPECT_EQ(h.frontEnd.boxes, sorry);
    EXPECT_TRUE(h.launched.empty()) << allCalls();
}

struct DocumentCase {
    const char* file;
    Document kind;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DocumentCase& c, std::ostream* os) {
    *os << c.file;
}

class HostDocument : public Opening, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(HostDocument, OpensInTheHostEvenWhenWinIniAssociatesIt) {
    openFile(GetParam().file);
    ASSERT_EQ(h.frontEnd.opened.size(), 1u);
    EXPECT_EQ(h.frontEnd.opened[0].kind, GetParam().kind);
    EXPECT_EQ(h.frontEnd.opened[0].path, std::string("C:\\DATA\\") + GetParam().file);
    EXPECT_TRUE(h.launched.empty()) << allCalls();
}

INSTANTIATE_TEST_SUITE_P(Dispatch, HostDocument,
                         ::testing::Values(DocumentCase{"F.FSL", Document::Form},
                                           DocumentCase{"f.fdl", Document::Form},
                                           DocumentCase{"T.DB", Document::TableView},
                                           DocumentCase{"T.DBF", Document::TableView},
                                           DocumentCase{"R.RSL", Document::Report},
                                           DocumentCase{"R.RDL", Document::Report},
                                           DocumentCase{"L.LSL", Document::Library},
                                           DocumentCase{"L.LDL", Document::Library}));

TEST_F(Opening, ProgramRunsWithNoArgumentAndNeverReachesWinIni) {
    stub(h.cRoot + "/DATA/TOOL.EXE");
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.doubleClickItem("Dateilist", "TOOL.EXE");
    const std::vector<FormHarness::Launched> tool = {{hostPath("TOOL.EXE"), {}}};
    EXPECT_EQ(h.launched, tool) << allCalls();
}

TEST_F(Opening, BatchFileThatCannotRunHereIsReportedWithItsName) {
    openFile("SETUP.BAT");
    ASSERT_FALSE(h.frontEnd.statusLines.empty());
    EXPECT_NE(h.frontEnd.statusLines.back().find("SETUP.BAT"), std::string::npos)
        << h.frontEnd.statusLines.back();
    EXPECT_TRUE(h.frontEnd.boxes.empty());
    EXPECT_TRUE(h.launched.empty()) << allCalls();
}

TEST_F(Opening, SystemFileGoesToTheEditorWithNoArgument) {
    stub(h.winDir + "/system/sysedit.exe");
    openFile("config.sys");
    const std::vector<FormHarness::Launched> editor = {{h.winDir + "/system/sysedit.exe", {}}};
    EXPECT_EQ(h.launched, editor) << allCalls();
    EXPECT_TRUE(h.frontEnd.boxes.empty());
}

struct MissingEditorCase {
    const char* file;
    const char* program;  // what runs after the box; "" for a reported batch file
    Args args;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MissingEditorCase& c, std::ostream* os) {
    *os << c.file;
}

class MissingEditor : public Opening, public ::testing::WithParamInterface<MissingEditorCase> {};

TEST_P(MissingEditor, ShowsTheBoxThenTakesTheOrdinaryPath) {
    const MissingEditorCase& c = GetParam();
    openFile(c.file);
    const std::vector<Box> huch = {{"Huch !", "Could not find sysedit in the windows - directory"}};
    EXPECT_EQ(h.frontEnd.boxes, huch);
    if (*c.program) {
        Args expected = c.args;
        expected.push_back(hostPath(c.file));
        EXPECT_EQ(calls(c.program), std::vector<Args>{expected});
        EXPECT_EQ(h.launched.size(), 1u) << allCalls();
    } else {
        ASSERT_FALSE(h.frontEnd.statusLines.empty());
        EXPECT_NE(h.frontEnd.statusLines.back().find(c.file), std::string::npos);
        EXPECT_TRUE(h.launched.empty()) << allCalls();
    }
}

INSTANTIATE_TEST_SUITE_P(SystemFiles, MissingEditor,
                         ::testing::Values(MissingEditorCase{"WIN.INI", "notepad.exe", {}},
                                           MissingEditorCase{"SYSTEM.INI", "notepad.exe", {}},
                                           MissingEditorCase{"CONFIG.SYS", "trovix.exe", {}},
                                           MissingEditorCase{"AUTOEXEC.BAT", "", {}}));

TEST_F(Opening, FileDeletedAfterTheListWasBuiltIsAnErrorAndNothingElse) {
    h.dir.write("c/DATA/gone.txt", "g");
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    std::filesystem::remove(h.cRoot + "/DATA/gone.txt");
    h.doubleClickItem("Dateilist", "gone.txt");
    const std::vector<Box> error = {{"Error", "File does not exist"}};
    EXPECT_EQ(h.frontEnd.boxes, error);
    EXPECT_TRUE(h.launched.empty()) << allCalls();
    EXPECT_TRUE(h.frontEnd.opened.empty());
}

// A name is opened as itself: `*` and `?` in it are characters, so neither
// its existence nor its type can come from another file the name would
// match as a pattern.
struct LiteralNameCase {
    const char* label;
    std::vector<const char*> beside;  // files in the directory besides the clicked one
    const char* clicked;
    bool removedBeforeClick;
    const char* program;  // what gets the clicked file; "" when the Error box shows
};
void PrintTo(const LiteralNameCase& c, std::ostream* os) {
    *os << c.label;
}

class LiteralName : public Opening, public ::testing::WithParamInterface<LiteralNameCase> {};

TEST_P(LiteralName, TakesExistenceAndExtensionFromTheNameItself) {
    const LiteralNameCase& c = GetParam();
    for (const char* other : c.beside)
        stub(h.cRoot + "/DATA/" + other);
    stub(h.cRoot + "/DATA/" + c.clicked);
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    if (c.removedBeforeClick)
        std::filesystem::remove(hostPath(c.clicked));
    h.doubleClickItem("Dateilist", c.clicked);
    if (*c.program) {
        EXPECT_EQ(calls(c.program), std::vector<Args>{{hostPath(c.clicked)}});
        EXPECT_TRUE(h.frontEnd.boxes.empty());
    } else {
        const std::vector<Box> error = {{"Error", "File does not exist"}};
        EXPECT_EQ(h.frontEnd.boxes, error);
    }
    // Nothing ran as a program: neither the clicked file nor its neighbours.
    EXPECT_TRUE(calls(c.clicked).empty());
    for (const char* other : c.beside)
        EXPECT_TRUE(calls(other).empty()) << other;
    if (std::string(c.program) != "notepad.exe") {
        EXPECT_TRUE(calls("notepad.exe").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wildcards, LiteralName,
    ::testing::Values(
        // Each neighbour sorts before the clicked name, so a search for the
        // name as a pattern would deliver the neighbour first.
        LiteralNameCase{"StarBesideAProgram", {"x!.exe"}, "x*", false, "trovix.exe"},
        LiteralNameCase{"StarBesideAnAssociation", {"y!.txt"}, "y*", false, "trovix.exe"},
        LiteralNameCase{"StarInTheExtension", {"r.t!.exe"}, "r.t*", false, "trovix.exe"},
        LiteralNameCase{"OwnExtensionCounts", {"s!.exe"}, "s*.txt", false, "notepad.exe"},
        LiteralNameCase{"MixedCaseExtension", {}, "T*.Txt", false, "notepad.exe"},
        LiteralNameCase{"StarRemovedWhileAMatchRemains", {"z!.txt"}, "z*", true, ""},
        LiteralNameCase{"QuestionMarkRemovedWhileAMatchRemains", {"q!"}, "q?", true, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A NUL would cut a name short where the system reads it, so a command
// holding one anywhere starts nothing and says why.
TEST_F(Opening, NulAnywhereInAnAssociationStartsNothing) {
    const std::string notepad = h.winDir + "/notepad.exe";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"nula", notepad + std::string("\0junk ^.nula", 12)},
        {"nulb", std::string("notepad.exe\0junk ^.nulb", 23)},
        {"nulc", std::string("notepad.exe /a\0b ^.nulc", 23)},
        {"nuld", std::string("notepad.exe ^.nuld\0junk", 23)},
    };
    std::string ini = "[Extensions]\n";
    for (const auto& [ext, text] : cases)
        ini += std::string(ext) + "=" + text + "\n";
    h.dir.write("win/win.ini", ini);
    for (const auto& [ext, text] : cases)
        h.dir.write("c/DATA/f." + std::string(ext), "x");
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    for (const auto& [ext, text] : cases) {
        SCOPED_TRACE(ext);
        h.frontEnd.statusLines.clear();
        h.doubleClickItem("Dateilist", "f." + std::string(ext));
        ASSERT_FALSE(h.frontEnd.statusLines.empty());
        EXPECT_NE(h.frontEnd.statusLines.back().find("NUL"), std::string::npos)
            << h.frontEnd.statusLines.back();
    }
    EXPECT_TRUE(calls("notepad.exe").empty());
    EXPECT_TRUE(calls("trovix.exe").empty());
    EXPECT_TRUE(h.frontEnd.boxes.empty());
}

// Names in every language: the file list in the collation's order, a
// pattern ignoring case beyond ASCII, an extension found in win.ini in
// whichever case it was written.
TEST_F(Opening, NamesInEveryLanguageAreListedMatchedAndOpened) {
    const std::vector<std::string> files = {"Zebra.txt", "\xc3\x89lan.txt", "file10.txt",
                                            "apple.txt", "\xc3\xa9" "clair.txt", "file2.txt",
                                            "\xc3\x84pfel.txt", "banana.txt"};
    for (const auto& f : files)
        h.dir.write("c/DATA/" + f, "x");
    h.dir.write("c/DATA/\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.\xd0\x94\xd0\x9e\xd0\x9a", "x");
    h.dir.write("win/win.ini", "[Extensions]\n\xd0\xb4\xd0\xbe\xd0\xba=notepad.exe ^.\xd0\xb4\xd0\xbe\xd0\xba\n");
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    h.typePattern("*.TXT");
    EXPECT_EQ(h.items("Dateilist"),
              (std::vector<std::string>{"\xc3\x84pfel.txt", "apple.txt", "banana.txt",
                                        "\xc3\xa9" "clair.txt", "\xc3\x89lan.txt", "file2.txt",
                                        "file10.txt", "Zebra.txt"}));
    h.typePattern("\xc3\xa9*");
    EXPECT_EQ(h.items("Dateilist"),
              (std::vector<std::string>{"\xc3\xa9" "clair.txt", "\xc3\x89lan.txt"}));
    h.typePattern("*.\xd0\xb4\xd0\xbe\xd0\xba");
    const std::string report = "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.\xd0\x94\xd0\x9e\xd0\x9a";
    ASSERT_EQ(h.items("Dateilist"), std::vector<std::string>{report});
    h.doubleClickItem("Dateilist", report);
    EXPECT_EQ(calls("notepad.exe"), std::vector<Args>{{hostPath(report)}});
}

}  // namespace
}  // namespace trovix::testing
