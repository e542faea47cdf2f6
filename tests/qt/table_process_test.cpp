// The table view as a process of its own: the navigator starts the real
// `trovix --table` for a table it opens, goes on painting whatever the file
// does to that process, and says on its status line why the view stopped
// or what the file is not.
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTest>
#include <chrono>

#include "host/core/processes/table_process.h"
#include "host/qt/event_loop.h"
#include "tests/qt/qt_window.h"
#include "tests/support/dbase_fixture.h"
#include "tests/support/sql_file.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

using namespace std::chrono_literals;

struct WithTempDir {
    TempDir dir;
};

// Counts the paints of a widget.
class Paints : public QObject {
public:
    explicit Paints(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// What became of a table view the navigator started.
struct Watched {
    bool told = false;                 // its end came back within the limit
    bool paintedWhileRunning = false;  // the navigator painted while it ran
    std::string status;                // the status line then
};

class TableProcessTest : public WithTempDir, public QtWindowTest {
protected:
    static Settings onDriveC(const TempDir& dir) {
        // The view reads the same settings, for the same drives.
        const std::string file = dir.write(
            "host.ini", "[Drives]\nC=" + dir.path() +
                            "\nAutoMount=0\n[Windows]\nDirectory=" + dir.mkdir("WIN") + "\n");
        auto s = loadSettings(file, true, dir.path(), dir.path(), dir.path());
        EXPECT_TRUE(s.ok()) << (s ? "" : s.error().message());
        return s.ok() ? s.value() : Settings{};
    }
    TableProcessTest() : QtWindowTest(onDriveC(dir), dir.path()) {
        host.setProgram(TROVIX_TEST_BINARY_DIR "/bin/trovix");
        host.setEventLoop(&loop);
        loop.setForm(form.get());
    }
    ~TableProcessTest() override {
        for (int pid : host.tableViews())
            ::kill(pid, SIGKILL);
        waitUntil([&] { return host.tableViews().empty(); }, 20s);
    }

    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        QDeadlineTimer deadline(limit);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    // Starts the view as `start` does and waits, at most `limit`, for its
    // end to be told, asking the navigator to repaint all the while.
    Watched watch(const std::function<void()>& start, std::chrono::milliseconds limit) {
        Paints paints(window);
        const std::size_t before = host.tableViews().size();
        start();
        Watched w;
        EXPECT_EQ(host.tableViews().size(), before + 1) << window.statusText().toStdString();
        const int painted = paints.count;
        w.told = waitUntil(
            [&] {
                const bool running = host.tableViews().size() > before;
                if (running && paints.count > painted)
                    w.paintedWhileRunning = true;
                window.update();
                return !running;
            },
            limit);
        // The line comes as a host event after the end.
        waitUntil([&] { return !window.statusText().isEmpty(); }, 2s);
        w.status = window.statusText().toStdString();
        return w;
    }
    Watched open(const std::string& dosPath, std::chrono::milliseconds limit = 60s) {
        return watch([&] { form->openDocument(engine::FrontEnd::Document::TableView, dosPath); },
                     limit);
    }

    qt::QtEventLoop loop;
};

TEST_F(TableProcessTest, AHostileFileEndsOnlyItsViewAndTheStatusLineSaysWhy) {
    show();
    execute(dir / "NEVER.DB",
            "CREATE VIEW v AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
            "SELECT i FROM c WHERE i < 0;");
    host.tableLimits.processorTime = 2s;
    const Watched never = open("C:\\NEVER.DB");
    EXPECT_TRUE(never.told) << "a view that never yields a row ran past its processor time";
    EXPECT_TRUE(never.paintedWhileRunning);
    EXPECT_EQ(never.status,
              "The table view of C:\\NEVER.DB stopped: it used more than 2 seconds of processor "
              "time");
    host.tableLimits = TableLimits{};

    if (!kTableMemoryLimited)  // a sanitizer build keeps no memory limit
        return;
    window.showStatus("");
    execute(dir / "CELLS.DB",
            "CREATE VIEW v AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
            "WHERE i < 200) SELECT i, printf('%.*c', 40000000, 'x') AS big FROM c;");
    // A reader that holds only the start of each cell keeps its window
    // open instead; either way the navigator answers.
    const Watched cells = open("C:\\CELLS.DB", 10s);
    EXPECT_TRUE(cells.paintedWhileRunning);
    if (cells.told) {
        EXPECT_EQ(cells.status,
                  "The table view of C:\\CELLS.DB stopped: it needed more than 256 MB");
    }
}

TEST_F(TableProcessTest, AFileThatIsNoTableIsNamedOnTheStatusLine) {
    show();
    dir.write("BAD.DB", "not a database at all, just text");
    DbfLayout layout;
    layout.fields = {{"N", 'N', 3}};
    layout.records = {{"1"}, {"2"}};
    const std::string dbf = dbfBytes(layout);
    dir.write("CUT.DBF", dbf.substr(0, dbf.size() - 3));
    struct Case {
        std::string path, status;
    };
    const std::vector<Case> cases = {
        {"C:\\BAD.DB", "Cannot open table C:\\BAD.DB: neither an SQLite nor a dBASE table"},
        {"C:\\CUT.DBF",
         "Cannot open table C:\\CUT.DBF: not a sound dBASE table: its header claims 2 records of "
         "4 bytes, more than the file holds"},
    };
    for (const Case& c : cases) {
        window.showStatus("");
        const Watched w = open(c.path);
        EXPECT_TRUE(w.told) << c.path;
        EXPECT_EQ(w.status, c.status);
    }
}

// The view of a sound table runs until it is closed; one ended from
// outside is said to be.
TEST_F(TableProcessTest, AViewEndedFromOutsideIsSaidToHaveStopped) {
    show();
    execute(dir / "T.DB", "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('a');");
    const Watched w = watch(
        [&] {
            form->openDocument(engine::FrontEnd::Document::TableView, "C:\\T.DB");
            ASSERT_EQ(host.tableViews().size(), 1u) << window.statusText().toStdString();
            ::kill(host.tableViews().front(), SIGKILL);
        },
        20s);
    EXPECT_TRUE(w.told);
    EXPECT_EQ(w.status, "The table view of C:\\T.DB stopped: it was killed (signal 9, Killed)");
}

// win.ini's "trovix --table ^.sqlite" is this program's own table view,
// watched to its end as a table the host opens.
TEST_F(TableProcessTest, TheProgramTrovixIsThisOneAndItsTableViewIsWatched) {
    show();
    dir.write("NOTES.SQLITE", "no SQLite here");
    const Watched w = watch([&] { host.execute("trovix", {"--table", "C:\\NOTES.SQLITE"}); }, 60s);
    EXPECT_TRUE(w.told);
    EXPECT_EQ(w.status, "Cannot open table C:\\NOTES.SQLITE: neither an SQLite nor a dBASE table");
}

}  // namespace
}  // namespace trovix::testing
