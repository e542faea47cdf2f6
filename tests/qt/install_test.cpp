// An installation into a prefix of its own: what it holds, and that the
// installed program runs from there with the library installed beside it,
// wherever the prefix is moved.
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>

#include "tests/qt/program_runner.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

namespace fs = std::filesystem;

// Installs the build into a temporary prefix by running its CMake install script, then checks the
// result from outside: file contents, modes, pictures, what the validators say and what the
// installed program prints. The installation is made anew for each test, so a test may move its
// prefix without disturbing another. Programs and helper tools run with their output caught in
// files of the same temporary directory. Files whose place is not fixed are looked up by name, and
// an empty string stands for none found.
std::string find(const fs::path& under, const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(under)) {
        if (entry.path().filename() == name)
            return entry.path().string();
    }
    return "";
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string cmake = onPath("cmake");
        ASSERT_FALSE(cmake.empty()) << "cmake is not on PATH";
        // The build's own install script, but with its list of installed
        // files written here: the build's install_manifest.txt stays the
        // user's, and tests running at once write no file in common.
        std::string script = readFile(TROVIX_TEST_BINARY_DIR "/cmake_install.cmake");
        // The install script holds ${CMAKE_INSTALL_MANIFEST} unexpanded, so the text sought is the
        // quoted path with the variable still in it. Only the directory before it is exchanged;
        // the file name is left for CMake to fill in.
        const std::string manifest = "\"" TROVIX_TEST_BINARY_DIR "/${CMAKE_INSTALL_MANIFEST}\"";
        const std::size_t at = script.find(manifest);
        // Ends the setup here, since replace() at npos would throw without telling what is
        // missing.
        ASSERT_NE(at, std::string::npos) << "the install script names no manifest";
        script.replace(at, manifest.size(), "\"" + dir.path() + "/${CMAKE_INSTALL_MANIFEST}\"");
        const std::string install = dir.write("install.cmake", script);
        const Outcome r =
            runProgram(Launch{{cmake, "-DCMAKE_INSTALL_PREFIX=" + prefix, "-P", install},
                              {"PATH=/usr/bin:/bin"},
                              "/",
                              dir / "install.out",
                              dir / "install.err"});
        ASSERT_EQ(r.status, 0) << readFile(dir / "install.out") << readFile(dir / "install.err");
        // Shows that the exchange took effect: the list stands in the temporary directory and
        // names a file under the prefix.
        ASSERT_NE(readFile(dir / "install_manifest.txt").find(prefix + "/bin/trovix"),
                  std::string::npos);
        dir.mkdir("c");
        config =
            dir.write("host.ini", "[Drives]\nC=" + dir.path() + "/c\nH=" + dir.path() + "/home\n");
    }

    Outcome run(const std::string& program, std::vector<std::string> args) {
        Launch launch;
        launch.argv = {program};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        launch.env = homeEnvironment(dir / "home");
        // The library test depends on this: it expects the program to name the library it loaded
        // on stderr.
        launch.env.push_back("TROVIX_SHOW_LIBRARIES=1");
        launch.workDir = dir / "c";
        launch.outFile = dir / "stdout";
        launch.errFile = dir / "stderr";
        return runProgram(launch);
    }

    // A validator or helper the test runs. Without it the check is skipped,
    // except in CI, where the test dependencies are installed.
    bool needTool(const std::string& name) {
        if (!onPath(name).empty())
            return true;
        // ADD_FAILURE marks the test as failed without ending it; the false returned below makes
        // the caller pass over the check in either case.
        if (std::getenv("CI"))
            ADD_FAILURE() << name << " is not installed (scripts/install-deps.sh --test)";
        else
            std::cerr << "skipping the check by " << name << ": it is not installed\n";
        return false;
    }

    // The C.UTF-8 locale keeps the tools' messages untranslated, since the tests search them for
    // fixed words such as "Validation was successful".
    Outcome tool(std::vector<std::string> argv) {
        Launch launch;
        launch.argv = std::move(argv);
        launch.env = {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "LC_ALL=C.UTF-8"};
        launch.outFile = dir / "tool.out";
        launch.errFile = dir / "tool.err";
        return runProgram(launch);
    }

    // Has to stay declared before prefix, whose initialiser uses it: members are initialised in
    // the order of their declaration.
    TempDir dir;
    std::string prefix = dir / "prefix";
    std::string config;
};

TEST_F(InstallTest, PutsTheProgramItsLibraryTheMenuEntryAndTheDocuments) {
    EXPECT_EQ(::access((prefix + "/bin/trovix").c_str(), X_OK), 0);
    const std::string library = find(prefix, "libplaywave.so.1");
    EXPECT_NE(library.find(prefix + "/lib"), std::string::npos);
    // A library, not a program, and no unversioned link beside it.
    struct stat st {};
    ASSERT_EQ(::stat(library.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(find(prefix, "libplaywave.so"), "");

    const std::string desktop = readFile(prefix + "/share/applications/trovix.desktop");
    for (const char* line :
         {"[Desktop Entry]\n", "\nName=Trovix\n", "\nExec=trovix %f\n",
          "\nMimeType=inode/directory;\n", "\nIcon=trovix\n", "\nType=Application\n"}) {
        EXPECT_NE(desktop.find(line), std::string::npos) << line;
    }
    // The table view alone, for SQLite and dBASE files by their types (and
    // their aliases), offered in "Open with" and not in the menu.
    const std::string table = readFile(prefix + "/share/applications/trovix-table.desktop");
    for (const char* line :
         {"[Desktop Entry]\n", "\nExec=trovix --table %f\n", "\nNoDisplay=true\n",
          "\nMimeType=application/vnd.sqlite3;application/x-sqlite3;application/x-dbf;"
          "application/x-dbase;application/dbf;application/dbase;\n"}) {
        EXPECT_NE(table.find(line), std::string::npos) << line;
    }
    // Each type is one shared-mime-info knows, by its name or as an alias.
    const std::string known =
        readFile("/usr/share/mime/types") + "\n" + readFile("/usr/share/mime/aliases");
    if (known.size() > 1) {
        const std::size_t types = table.find("\nMimeType=") + 10;
        std::string list = table.substr(types, table.find('\n', types) - types);
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find(';', at);
            const std::string type = list.substr(at, end - at);
            EXPECT_TRUE(known.find("\n" + type + "\n") != std::string::npos ||
                        known.find("\n" + type + " ") != std::string::npos ||
                        known.rfind(type + "\n", 0) == 0 || known.rfind(type + " ", 0) == 0)
                << type;
            at = end == std::string::npos ? list.size() : end + 1;
        }
    }
    if (needTool("desktop-file-validate")) {
        for (const char* entry : {"trovix.desktop", "trovix-table.desktop"}) {
            const Outcome valid =
                tool({"desktop-file-validate", prefix + "/share/applications/" + entry});
            EXPECT_EQ(valid.status, 0) << entry << valid.out << valid.err;
            EXPECT_EQ(valid.out + valid.err, "") << entry;
        }
    }
    EXPECT_EQ(readFile(prefix + "/share/doc/trovix/LICENSE"),
              readFile(TROVIX_SOURCE_DIR "/LICENSE"));
    EXPECT_EQ(readFile(prefix + "/share/doc/trovix/README.md"),
              readFile(TROVIX_SOURCE_DIR "/README.md"));
}

// Each size is drawn for itself: whole pixels in the icon's few colours, no
// blur from scaling another size, and the SVG holds the largest one.
TEST_F(InstallTest, TheIconIsDrawnCrispAtEverySizeAndAsSvg) {
    const std::string icons = prefix + "/share/icons/hicolor/";
    // Collected over all the sizes, so a colour that a single size has to itself still counts
    // towards the limit of six.
    std::set<QRgb> palette;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string s = std::to_string(size);
        const QImage icon = QImage(QString::fromStdString(icons + s + "x" + s + "/apps/trovix.png"))
                                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(icon.isNull()) << size;
        EXPECT_EQ(icon.size(), QSize(size, size));
        int partial = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb p = icon.pixel(x, y);
                // Counts the pixels that are neither fully clear nor fully opaque.
                partial += qAlpha(p) != 0 && qAlpha(p) != 255;
                if (qAlpha(p) == 255)
                    palette.insert(p);
            }
        }
        EXPECT_EQ(partial, 0) << size << ": half-clear pixels are a scaled picture";
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << size;  // a clear ground
        // The outline is one pixel at the small sizes: the pixel inside the
        // folder's left edge is no longer the edge's.
        if (size <= 32) {
            // Integer division picks the pixels: size 16 compares columns 0 and 1 in row 12, size
            // 32 columns 1 and 2 in row 24.
            const int y = size * 3 / 4;
            EXPECT_NE(icon.pixel(size * 6 / 100 + 1, y), icon.pixel(size * 6 / 100, y)) << size;
        }
    }
    EXPECT_LE(palette.size(), 6u) << "scaling would mix colours";

    // The SVG's rectangles, filled as drawn, are the 256 pixel PNG.
    const std::string svg = readFile(icons + "scalable/apps/trovix.svg");
    QXmlStreamReader xml(QString::fromStdString(svg));
    QImage painted(256, 256, QImage::Format_ARGB32);
    // A new QImage starts with undefined pixels; those that no rectangle covers have to be clear
    // to equal the PNG.
    painted.fill(Qt::transparent);
    int rects = 0;
    while (!xml.atEnd()) {
        // Text, comments and end tags are passed over. Malformed XML ends the loop as well, which
        // is why hasError() is asked after it.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            EXPECT_EQ(a.value("viewBox"), QLatin1String("0 0 256 256"));
        } else if (xml.name() == QLatin1String("rect")) {
            ++rects;
            // toInt() gives 0 for a missing attribute, which is also SVG's default for x and y.
            const QRect r(a.value("x").toInt(), a.value("y").toInt(), a.value("width").toInt(),
                          a.value("height").toInt());
            const QColor fill(a.value("fill").toString());
            ASSERT_TRUE(fill.isValid()) << a.value("fill").toString().toStdString();
            // QRect's right() and bottom() are the last pixels inside, so the loops include them:
            // x 10 with width 4 fills columns 10 to 13. Later rectangles paint over earlier ones,
            // as SVG does in document order.
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x)
                    painted.setPixel(x, y, fill.rgba());
            }
        } else if (xml.name() != QLatin1String("title")) {
            ADD_FAILURE() << "an SVG element that is no rectangle: "
                          << xml.name().toString().toStdString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(rects, 5);
    EXPECT_EQ(painted, QImage(QString::fromStdString(icons + "256x256/apps/trovix.png"))
                           .convertToFormat(QImage::Format_ARGB32));
}

// The committed pictures are what their script draws, so nobody edits one
// size by hand and leaves the others behind.
TEST_F(InstallTest, TheIconsAreWhatTheirScriptDraws) {
    if (!needTool("python3"))
        return;
    const Outcome drawn =
        tool({"python3", TROVIX_SOURCE_DIR "/tools/make_icons.py", dir / "drawn"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    int compared = 0;
    // Goes by the committed files; the count after the loop catches a picture that is missing
    // there or one too many.
    for (const auto& entry : fs::directory_iterator(TROVIX_SOURCE_DIR "/app/desktop/icons")) {
        const std::string name = entry.path().filename().string();
        const std::string drawnFile = dir / ("drawn/" + name);
        ++compared;
        if (entry.path().extension() != ".png") {
            EXPECT_EQ(readFile(drawnFile), readFile(entry.path().string())) << name;
            continue;
        }
        // Pixels, not bytes: another zlib may pack the same picture otherwise.
        const QImage drawn(QString::fromStdString(drawnFile));
        // A picture the script did not draw loads as a null image and is reported by its name.
        ASSERT_FALSE(drawn.isNull()) << name;
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32),
                  QImage(QString::fromStdString(entry.path().string()))
                      .convertToFormat(QImage::Format_ARGB32))
            << name;
    }
    EXPECT_EQ(compared, 9);  // eight sizes and the SVG
}

TEST_F(InstallTest, TheAppStreamMetadataIsValidAndNamesThisRelease) {
    const std::string file = prefix + "/share/metainfo/org.trovix.trovix.metainfo.xml";
    const std::string meta = readFile(file);
    ASSERT_FALSE(meta.empty()) << file;
    // The release entry is sought only up to the opening quote of its date; the manual page test
    // compares the date itself.
    for (const std::string& part :
         {std::string("<id>org.trovix.trovix</id>"),
          std::string("<project_license>MIT</project_license>"),
          std::string("<launchable type=\"desktop-id\">trovix.desktop</launchable>"),
          std::string("<release version=\"" TROVIX_TEST_VERSION "\" date=\""),
          std::string("<screenshot type=\"default\">")}) {
        EXPECT_NE(meta.find(part), std::string::npos) << part;
    }
    if (needTool("appstreamcli")) {
        // With --no-net no address in the file is fetched, so the result does not depend on a
        // connection. --pedantic adds the lowest level of hints, the lines marked "P: ".
        const Outcome valid = tool({"appstreamcli", "validate", "--no-net", "--pedantic", file});
        EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
        // Not even a pedantic hint.
        EXPECT_EQ(valid.out.find("P: "), std::string::npos) << valid.out;
        EXPECT_NE(valid.out.find("Validation was successful"), std::string::npos) << valid.out;
    }
}

// The desktop's keys are told where a user looks for keys: --help, the
// manual page's KEYS and the README's key table.
TEST_F(InstallTest, TheDesktopsKeysAreInTheHelpTheManualPageAndTheReadme) {
    const std::string help = run(TROVIX_TEST_BINARY_DIR "/bin/trovix", {"--help"}).out;
    const std::string man = readFile(prefix + "/share/man/man1/trovix.1");
    const std::string keys = man.substr(man.find("\n.SH KEYS\n"));
    const std::string readme = readFile(TROVIX_SOURCE_DIR "/README.md");
    const std::string table = readme.substr(readme.find("\n## Keyboard\n"));
    for (const char* key : {"Alt+Home", "Ctrl+L", "Ctrl+H", "Ctrl+Shift+N", "Ctrl+D"}) {
        EXPECT_NE(help.find(key), std::string::npos) << key;
        EXPECT_LT(keys.find(std::string("\n.B ") + key + "\n"), keys.find("\n.SH ", 1)) << key;
        EXPECT_LT(table.find(std::string("\n| ") + key + " |"), table.find("\n## ", 1)) << key;
    }
}

TEST_F(InstallTest, TheManualPageIsDatedAndComplete) {
    const std::string man = readFile(prefix + "/share/man/man1/trovix.1");
    // .TH TROVIX 1 "YYYY-MM-DD" "trovix VERSION"
    const std::string th = man.substr(
        man.find("\n.TH ") + 1, man.find('\n', man.find("\n.TH ") + 1) - man.find("\n.TH ") - 1);
    EXPECT_EQ(th.rfind(".TH TROVIX 1 \"20", 0), 0u) << th;
    EXPECT_EQ(th.find("\"\""), std::string::npos) << th;
    const std::string version = run(TROVIX_TEST_BINARY_DIR "/bin/trovix", {"--version"}).out;
    EXPECT_EQ(version.substr(0, version.find('\n')), "trovix " TROVIX_TEST_VERSION);
    EXPECT_NE(th.find("\"" + version.substr(0, version.find('\n')) + "\""), std::string::npos)
        << th;
    // The release date is the one the AppStream metadata gives.
    const std::string date = th.substr(14, 10);
    EXPECT_NE(readFile(prefix + "/share/metainfo/org.trovix.trovix.metainfo.xml")
                  .find("date=\"" + date + "\""),
              std::string::npos)
        << date;
    for (const char* option : {"--config", "--start", "--pick", "--dos", "--screenshot", "--table",
                               "--help", "--version"}) {
        EXPECT_NE(man.find(std::string("\\-\\-") + (option + 2)), std::string::npos) << option;
    }
    for (const char* section : {"\n.SH ENVIRONMENT\n", "\n.SH \"SEE ALSO\"\n",
                                "\n.SH \"EXIT STATUS\"\n", "\n.SH FILES\n", "\n.SH BUGS\n"}) {
        EXPECT_NE(man.find(section), std::string::npos) << section;
    }
    for (const char* variable : {"TROVIX_CONFIG", "TROVIX_TABLE_LIMITS", "XDG_CONFIG_HOME",
                                 "XDG_DATA_HOME", "HOME", "DISPLAY", "[Sound]"}) {
        EXPECT_NE(man.find(variable), std::string::npos) << variable;
    }
    // Every status the program ends with, each on a line of its own.
    const std::string status = man.substr(man.find("\n.SH \"EXIT STATUS\"\n"));
    for (const char* code : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.B 3\n", "\n.B 70\n"})
        EXPECT_NE(status.find(code), std::string::npos) << code;
    EXPECT_NE(status.find("screenshot"), std::string::npos);
    EXPECT_NE(status.find("display"), std::string::npos);
    if (needTool("groff")) {
        const Outcome checked = tool(
            {"groff", "-man", "-ww", "-z", "-rCHECKSTYLE=3", prefix + "/share/man/man1/trovix.1"});
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(checked.err, "") << checked.err;
    }
}

// The installed program, and the same moved elsewhere, load their own
// playwave, never the build tree's.
TEST_F(InstallTest, TheInstalledProgramLoadsTheLibraryBesideItWhereverItIs) {
    const std::string moved = dir / "elsewhere";
    // The prefix has to come first, since the second round renames it. After that the old path is
    // gone, and a library path fixed at installation would lead nowhere.
    for (const std::string& at : {prefix, moved}) {
        if (at == moved)
            fs::rename(prefix, moved);
        SCOPED_TRACE(at);
        const Outcome version = run(at + "/bin/trovix", {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "trovix " TROVIX_TEST_VERSION);

        const Outcome shot =
            run(at + "/bin/trovix", {"--config", config, "--screenshot", dir / "shot.png"});
        ASSERT_EQ(shot.status, 0) << shot.err;
        EXPECT_EQ(shot.out, "");
        // The library is looked up under the place of this round, so the moved program has to name
        // the moved copy.
        EXPECT_EQ(ownLines(shot.err), "trovix: loaded " + find(at, "libplaywave.so.1") + "\n");
        EXPECT_FALSE(QImage(QString::fromStdString(dir / "shot.png")).isNull());
    }
    // And the build tree's program its own.
    const Outcome built = run(TROVIX_TEST_BINARY_DIR "/bin/trovix",
                              {"--config", config, "--screenshot", dir / "s.png"});
    // canonical() resolves links in the path found, because the program is expected to report the
    // real file.
    EXPECT_EQ(ownLines(built.err),
              "trovix: loaded " +
                  fs::canonical(find(TROVIX_TEST_BINARY_DIR "/lib", "libplaywave.so.1")).string() +
                  "\n");
}

}  // namespace
}  // namespace trovix::testing
