// The real trovix program: its command line, its exit statuses, what it
// writes where, and --screenshot with no display.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include <QImage>

#include "tests/qt/program_runner.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        dir.mkdir("home");
        dir.mkdir("c/DATA/SUB");
        dir.write("c/DATA/README.TXT", "hello\n");
        config =
            dir.write("host.ini", "[Drives]\nC=" + dir.path() + "/c\nH=" + dir.path() + "/home\n");
    }

    // Runs the program with a clean environment: no display, and a home of
    // its own, so that what it installs lands in the temporary tree.
    Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        Launch launch;
        launch.argv = {TROVIX_TEST_BINARY_DIR "/bin/trovix"};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        launch.env = homeEnvironment(dir / "home");
        launch.env.insert(launch.env.end(), env.begin(), env.end());
        launch.workDir = workDir;
        launch.outFile = dir / "stdout";
        launch.errFile = dir / "stderr";
        return runProgram(launch);
    }

    TempDir dir;
    std::string config;
    std::string workDir = dir.path();
};

struct CommandCase {
    std::vector<std::string> args;
    int status;
    std::string stdoutStart;  // what standard output begins with
    std::string err;          // all of standard error
};

TEST_F(ProgramTest, CommandLineErrorsAndInformation) {
    const std::string bad = dir.write("bad.ini", "[Drives]\nthis is no setting\n");
    const std::vector<CommandCase> cases = {
        {{"--help"}, 0, "Usage: trovix [--config FILE]", ""},
        {{"--version"}, 0, "trovix " TROVIX_TEST_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "trovix: unknown option --bogus (try trovix --help)\n"},
        {{"--config"}, 2, "", "trovix: option --config needs a value (try trovix --help)\n"},
        {{"--dos"}, 2, "", "trovix: option --dos needs --pick (try trovix --help)\n"},
        {{"one", "two"},
         2,
         "",
         "trovix: one directory at most, not both one and two (try trovix --help)\n"},
        {{"--", "-one", "two"},
         2,
         "",
         "trovix: one directory at most, not both -one and two (try trovix --help)\n"},
        {{"--start", "one", "two"},
         2,
         "",
         "trovix: a start directory given twice: --start one and two (try trovix --help)\n"},
        {{""}, 2, "", "trovix: the directory argument is empty (try trovix --help)\n"},
        {{"-x"}, 2, "", "trovix: unknown option -x (try trovix --help)\n"},
        {{"--config", bad},
         2,
         "",
         "trovix: " + bad + ":2: this is no setting: a setting reads name=value\n"},
        {{"--config", config, "--screenshot", dir / "no/such/dir/x.png"},
         1,
         "",
         "trovix: cannot write the screenshot " + dir / "no/such/dir/x.png" + "\n"},
        {{"--config", dir / "none.ini"},
         2,
         "",
         "trovix: Cannot read settings " + dir / "none.ini" + ": No such file or directory\n"},
        {{"--config", config, "--start", "Q:\\DATA", "--screenshot", dir / "x.png"},
         2,
         "",
         "trovix: Cannot start in Q:\\DATA: drive Q: is not mapped\n"},
        {{"--config", config, "--start", "/proc", "--screenshot", dir / "x.png"},
         2,
         "",
         "trovix: Cannot start in /proc: it lies on no mapped drive\n"},
    };
    for (const CommandCase& c : cases) {
        const Outcome r = run(c.args);
        const std::string name = c.args.front();
        EXPECT_EQ(r.status, c.status) << name << "\n" << r.err;
        if (c.stdoutStart.empty())
            EXPECT_EQ(r.out, "") << name;
        else
            EXPECT_EQ(r.out.rfind(c.stdoutStart, 0), 0u) << name << ": " << r.out;
        EXPECT_EQ(r.err, c.err) << name;
    }
    EXPECT_TRUE(QImage(QString::fromStdString(dir / "x.png")).isNull());
}

// trovix --table: 2 for a bad command line, 1 with the reason for a file
// that is no table or holds no such one; no display is status 2 as for the
// navigator. (Closing its window, status 0, needs a display: the display
// tests close it.)
TEST_F(ProgramTest, TheTableWindowAloneSaysWhatAFileIsNot) {
    dir.write("c/BAD.DB", "not a database at all");
    const std::string table = dir / "c/T.DB";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(table.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x TEXT); CREATE VIEW v AS SELECT x FROM t;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};
    struct Case {
        std::vector<std::string> args, env;
        int status;
        std::string err;  // trovix's own lines
    };
    const std::vector<Case> cases = {
        {{"--table"}, {}, 2, "trovix: option --table needs a value (try trovix --help)\n"},
        {{"--table", table, "--pick"},
         {},
         2,
         "trovix: option --table opens a table window alone, not with --pick (try trovix "
         "--help)\n"},
        {{"--start", "C:\\", "--table", table},
         {},
         2,
         "trovix: option --table opens a table window alone, not with --start (try trovix "
         "--help)\n"},
        {{"--table", table, "t", "v"},
         {},
         2,
         "trovix: one table at most, not both t and v (try trovix --help)\n"},
        {{"--table", table, ""},
         {},
         2,
         "trovix: the table argument is empty (try trovix --help)\n"},
        {{"--config", config, "--table", dir / "c/BAD.DB"},
         offscreen,
         1,
         "trovix: Cannot open table C:\\BAD.DB: neither an SQLite nor a dBASE table\n"},
        {{"--config", config, "--table", "c/MISSING.DB"},  // from the working directory
         offscreen,
         1,
         "trovix: Cannot open table C:\\MISSING.DB: no such file\n"},
        {{"--config", config, "--table", table, "w"},
         offscreen,
         1,
         "trovix: Cannot open table C:\\T.DB: it holds no table named w\n"},
        {{"--config", config, "--table", table}, {}, 2, ""},  // no display: its line below
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args, c.env);
        const std::string name = c.args.back();
        EXPECT_EQ(r.status, c.status) << name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << name;
        if (!c.err.empty())
            EXPECT_EQ(ownLines(r.err), c.err) << name;
        else
            EXPECT_NE(r.err.find("DISPLAY is not set"), std::string::npos) << r.err;
    }
}

TEST_F(ProgramTest, ScreenshotWithoutADisplayWritesTheWindowAndPrintsNothing) {
    const std::string shot = dir / "shot.png";
    for (const std::string& start : {std::string("C:\\DATA\\SUB"), dir / "c/DATA/GONE/DEEPER"}) {
        const Outcome r =
            run({"--config", config, "--pick", "--start", start, "--screenshot", shot});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const QImage image(QString::fromStdString(shot));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 569);
        EXPECT_GT(image.height(), 311);  // the page and the status line under it
        EXPECT_EQ(image.pixelColor(565, 305), QColor(192, 192, 192));
        ::unlink(shot.c_str());
    }
}

// --version as GNU programs give it; --help ends with where bugs go.
TEST_F(ProgramTest, VersionNamesTheCopyrightAndLicenceAndHelpWhereToReportBugs) {
    const Outcome version = run({"--version"});
    ASSERT_EQ(version.status, 0);
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "trovix " TROVIX_TEST_VERSION);
    EXPECT_NE(version.out.find("\nCopyright (C) 2026 the Trovix authors\n"), std::string::npos)
        << version.out;
    EXPECT_NE(version.out.find("\nLicense: MIT "), std::string::npos) << version.out;
    // The licence it names is the one at the root of the source.
    const std::string licence = readFile(TROVIX_SOURCE_DIR "/LICENSE");
    EXPECT_EQ(licence.rfind("MIT License\n\nCopyright (c) 2026 the Trovix authors\n", 0), 0u);

    const Outcome help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    ASSERT_GT(help.out.size(), 1u);
    const std::string tail = help.out.substr(help.out.rfind("\n\n") + 2);
    EXPECT_EQ(tail.rfind("Report bugs as \"Reporting bugs\" in README.md tells", 0), 0u) << tail;
    EXPECT_NE(tail.find("share/doc/trovix"), std::string::npos) << tail;
    EXPECT_NE(readFile(TROVIX_SOURCE_DIR "/README.md").find("\n## Reporting bugs\n"),
              std::string::npos);
}

// What OK hands back, and how a directory is chosen for it, said alike
// where a user looks: --help, the manual page and the README. OK hands
// back the current directory, not the one a click only shows.
TEST_F(ProgramTest, TheHelpTheManualAndTheReadmeSayWhatOkHandsBack) {
    // One line of words, however the source wraps or marks them up.
    auto words = [](const std::string& text) {
        std::string out;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text.compare(at, 4, ".BR ") == 0 && (at == 0 || text[at - 1] == '\n')) {
                at += 3;
                continue;
            }
            if (text[at] == '`')
                continue;
            const char ch = text[at] == '\n' ? ' ' : text[at];
            if (ch == ' ' && (out.empty() || out.back() == ' '))
                continue;
            out += ch;
        }
        return out;
    };
    const Outcome help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::vector<std::pair<std::string, std::string>> places = {
        {"--help", words(help.out)},
        {"the manual page", words(readFile(TROVIX_SOURCE_DIR "/app/desktop/trovix.1.in"))},
        {"the README", words(readFile(TROVIX_SOURCE_DIR "/README.md"))},
    };
    for (const auto& [where, text] : places) {
        SCOPED_TRACE(where);
        EXPECT_NE(text.find("OK hands back the current directory (the form's Verzeichnis"),
                  std::string::npos);
        EXPECT_TRUE(text.find("the directory whose files are listed, shown beside \"Path:\"") !=
                        std::string::npos ||
                    text.find("the one whose files are listed, shown beside \"Path:\"") !=
                        std::string::npos);
        EXPECT_NE(text.find("To choose a directory, double-click it or press Enter on it, or "
                            "type it into"),
                  std::string::npos);
        EXPECT_NE(text.find("only shows it as the chosen path"), std::string::npos);
        EXPECT_EQ(text.find("OK prints the chosen directory"), std::string::npos);
    }
}

// A display number no X server of this machine answers on.
std::string unusedDisplay() {
    for (int n = 917;; ++n) {
        struct stat st;
        if (::stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0)
            return ":" + std::to_string(n);
    }
}

struct NoDisplayCase {
    const char* what;
    std::vector<std::string> env;
    std::string names;  // how the one line names the display
};

// Without a usable display the program says so in one line and stops with
// status 2; --screenshot needs none and writes the window all the same.
TEST_F(ProgramTest, NoUsableDisplayIsOneLineAndStatusTwoButScreenshotsWork) {
    const std::string gone = unusedDisplay();
    const std::vector<NoDisplayCase> cases = {
        {"DISPLAY not set", {}, "DISPLAY is not set"},
        {"DISPLAY empty", {"DISPLAY="}, "DISPLAY is empty"},
        {"no server there", {"DISPLAY=" + gone}, "the display " + gone},
        {"X asked for by name", {"DISPLAY=" + gone, "QT_QPA_PLATFORM=xcb"}, "the display " + gone},
    };
    const std::string shot = dir / "shot.png";
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run({"--config", config, "--pick"}, c.env);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        // One line and nothing else: no word from the toolkit.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ownLines(r.err), r.err);
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--screenshot"), std::string::npos) << r.err;
    }
    // Stopped before it installed anything.
    struct stat st;
    EXPECT_NE(::stat((dir / "home/data/trovix").c_str(), &st), 0);
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome s = run({"--config", config, "--screenshot", shot}, c.env);
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(QImage(QString::fromStdString(shot)).width(), 569);
        ::unlink(shot.c_str());
    }
    EXPECT_EQ(::stat((dir / "home/data/trovix").c_str(), &st), 0);  // a start does install
}

// The rows of a table the run left, as another program reads them.
std::vector<std::string> tableRows(const std::string& file, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                rows.emplace_back(text ? text : "");
            }
        } else {
            rows.push_back(std::string("cannot read: ") + sqlite3_errmsg(db));
        }
        sqlite3_finalize(st);
    } else {
        rows.push_back("cannot open " + file);
    }
    sqlite3_close(db);
    return rows;
}

struct StartCase {
    std::string given;
    std::string note;                       // what standard error says, "" for nothing
    std::vector<std::string> paths, files;  // DIRS.DB and files.db after the run
};

// A start directory that is not there moves up to the nearest one that is,
// and says so; one that is there says nothing. Where the window went shows
// in the tables it left.
TEST_F(ProgramTest, AStartDirectoryThatIsNotThereMovesUpAndSaysSo) {
    dir.mkdir("c/DATA/SUB/INNER");
    dir.mkdir("c/DATA/OTHER");
    dir.write("c/DATA/SUB/deep.txt", "");
    // The parent chain, then the subdirectories.
    const std::vector<std::string> sub = {"C:\\", "C:\\DATA\\", "C:\\DATA\\SUB\\INNER\\"};
    const std::vector<std::string> data = {"C:\\", "C:\\DATA\\OTHER\\", "C:\\DATA\\SUB\\"};
    const std::vector<StartCase> cases = {
        {"C:\\DATA\\SUB", "", sub, {"deep.txt"}},
        {dir / "c/DATA/SUB/", "", sub, {"deep.txt"}},
        {"c/DATA", "", data, {"README.TXT"}},  // relative to the working directory
        {"C:\\DATA\\GONE\\DEEPER",
         "trovix: Start directory C:\\DATA\\GONE\\DEEPER does not exist; showing C:\\DATA\\\n",
         data,
         {"README.TXT"}},
        {"C:\\DATA\\SUB\\GONE",
         "trovix: Start directory C:\\DATA\\SUB\\GONE does not exist; showing C:\\DATA\\SUB\\\n",
         sub,
         {"deep.txt"}},
        {dir / "c/DATA/README.TXT",
         "trovix: Start directory " + dir / "c/DATA/README.TXT" +
             " is not a directory; showing C:\\DATA\\\n",
         data,
         {"README.TXT"}},
    };
    const std::string tables = dir / "home/data/trovix/tables";
    for (const StartCase& c : cases) {
        // Tables made afresh at each start: a run that moves nowhere leaves
        // none of the last run's rows.
        ::unlink((tables + "/DIRS.DB").c_str());
        ::unlink((tables + "/files.db").c_str());
        const Outcome r =
            run({"--config", config, "--start", c.given, "--screenshot", dir / "shot.png"});
        EXPECT_EQ(r.status, 0) << c.given << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.given;
        EXPECT_EQ(ownLines(r.err), c.note) << c.given;
        EXPECT_EQ(tableRows(tables + "/DIRS.DB", "SELECT directory FROM dirs ORDER BY seq"),
                  c.paths)
            << c.given;
        EXPECT_EQ(tableRows(tables + "/files.db", "SELECT Files FROM files ORDER BY seq"), c.files)
            << c.given;
    }
}

// A lone directory, as "Open with" hands it over, is --start DIR: the same
// window, and a missing one moves up just the same.
TEST_F(ProgramTest, ALoneDirectoryArgumentStartsThere) {
    dir.mkdir("c/-DASH");
    const std::vector<std::vector<std::string>> ways = {
        {"--start", "C:\\DATA\\SUB"}, {"C:\\DATA\\SUB"}, {dir / "c/DATA/SUB"}};
    std::string first;
    for (const auto& way : ways) {
        std::vector<std::string> args = {"--config", config, "--screenshot", dir / "shot.png"};
        args.insert(args.end(), way.begin(), way.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << way.back() << "\n" << r.err;
        EXPECT_EQ(ownLines(r.err), "") << way.back();
        const std::string picture = readFile(dir / "shot.png");
        ASSERT_FALSE(picture.empty());
        if (first.empty())
            first = picture;
        else
            EXPECT_EQ(picture, first) << way.back() << " shows another window than --start";
    }
    // The same window is not just any window: the start really moved.
    ASSERT_EQ(run({"--config", config, "--screenshot", dir / "shot.png"}).status, 0);
    EXPECT_NE(readFile(dir / "shot.png"), first);

    const Outcome gone =
        run({"--config", config, "--screenshot", dir / "shot.png", "C:\\DATA\\GONE"});
    EXPECT_EQ(gone.status, 0) << gone.err;
    EXPECT_EQ(ownLines(gone.err),
              "trovix: Start directory C:\\DATA\\GONE does not exist; showing C:\\DATA\\\n");
    workDir = dir / "c";
    const Outcome dash = run({"--config", config, "--screenshot", dir / "shot.png", "--", "-DASH"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(ownLines(dash.err), "");
}

// With the sound off the library is not even loaded; by default it is.
TEST_F(ProgramTest, SoundOffLeavesTheSoundLibraryUnloaded) {
    const std::string quiet = dir.write("quiet.ini", readFile(config) + "[Sound]\nEnabled = 0\n");
    const std::string loud = dir.write("loud.ini", readFile(config) + "[Sound]\nEnabled = 1\n");
    for (const std::string& file : {config, loud, quiet}) {
        const Outcome r =
            run({"--config", file, "--screenshot", dir / "shot.png"}, {"TROVIX_SHOW_LIBRARIES=1"});
        ASSERT_EQ(r.status, 0) << file << "\n" << r.err;
        const bool loaded = ownLines(r.err).find("libplaywave") != std::string::npos;
        EXPECT_EQ(loaded, file != quiet) << file << "\n" << r.err;
    }
}

TEST_F(ProgramTest, ADriveWhoseDirectoryIsMissingCannotBeStartedIn) {
    const std::string gone =
        dir.write("gone.ini", "[Drives]\nC=" + dir.path() + "/c\nQ=" + dir.path() + "/gone\n" +
                                  "[Windows]\nDirectory=" + dir.path() + "/c/WIN\n");
    const Outcome r = run({"--config", gone, "--start", "Q:\\X", "--screenshot", dir / "s.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(ownLines(r.err), "trovix: Cannot start in Q:\\X: the directory of drive Q:, " +
                                   dir.path() + "/gone, does not exist\n");
}

}  // namespace
}  // namespace trovix::testing
