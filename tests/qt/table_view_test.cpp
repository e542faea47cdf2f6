// The host's read-only table view: an SQLite file's tables and views or a
// dBASE file in a window titled after its DOS path, sorted by a click on a
// header, copied with Ctrl+C, searched with Ctrl+F; documents it cannot
// open reported on the status line.
#include <sqlite3.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>

#include "app/table_view.h"
#include "host/qt/table_model.h"
#include "host/qt/table_window.h"
#include "tests/qt/qt_window.h"
#include "tests/support/dbase_fixture.h"
#include "tests/support/sql_file.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

// Handles pending events in slices of at most 20 ms until the condition holds or the limit passes,
// and tests the condition once more at the end, so one that comes true in the last slice still
// counts. The condition runs on every pass; many below read cells in it, which asks the model for
// their rows again each time.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A base class and not a member: bases are built before members and in the order listed, so the
// directory exists when its path is passed to QtWindowTest, and it is destroyed only after the
// window is.
struct WithTempDir {
    TempDir dir;
};

// The directory comes first, so that drive C can map it.
class TableViewWindowTest : public WithTempDir, public QtWindowTest {
protected:
    // Static, because it runs while the arguments of the QtWindowTest base are worked out, before
    // that part of the object exists. Only C is mapped, which is what makes Q: an unknown drive in
    // the last test.
    static Settings onDriveC(const std::string& root) {
        Settings s;
        s.drives = DriveMap({{'C', root}});
        return s;
    }
    TableViewWindowTest() : QtWindowTest(onDriveC(dir.path()), dir.path()) {
        // Puts the lines the host reports on the window's status line, where the tests read them
        // back with statusText().
        host.setReporter([this](const std::string& line) { window.showStatus(line); });
    }
    // Deletes the windows a test left open, since openTable accepts exactly one in the whole
    // application. This body runs before the bases are destroyed, so the windows go while their
    // directory is still there. The list is a copy, so deleting a window does not disturb the
    // loop.
    ~TableViewWindowTest() override {
        for (qt::TableWindow* w : tableWindows())
            delete w;
    }
    // Found by type among the application's top-level widgets, which leaves out the navigator's
    // own window. The pointers are not owned here and last only as long as the windows do.
    std::vector<qt::TableWindow*> tableWindows() {
        std::vector<qt::TableWindow*> windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* table = qobject_cast<qt::TableWindow*>(top))
                windows.push_back(table);
        return windows;
    }
    // Opens the file as the table view's own process does and gives its window.
    qt::TableWindow* openTable(const std::string& dosPath) {
        // Runs the opening code inside the test's own process, so that the window can be found
        // among the top-level widgets and its model examined directly.
        auto opened = app::openTableAlone(host.driveMap(), host.toHost(dosPath).value_or(""),
                                          std::nullopt, "/");
        EXPECT_TRUE(opened.ok()) << (opened ? "" : opened.error().message());
        const auto windows = tableWindows();
        EXPECT_EQ(windows.size(), 1u);
        if (windows.size() != 1)
            return nullptr;
        // The order matters: the row count can still change until the model has settled, and
        // allRead only covers the rows counted when it looks. After both waits a test may compare
        // cells and row counts without waiting again.
        windows[0]->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(windows[0]));
        EXPECT_TRUE(waitUntil([&] { return windows[0]->model()->settled(); }));
        EXPECT_TRUE(allRead(windows[0]));
        return windows[0];
    }
    // Every row of the table shown read (the view asks for the rows it
    // shows; these ask for all).
    static bool allRead(qt::TableWindow* w) {
        return waitUntil([&] {
            bool all = true;
            // The text is read first in the condition and the running result comes last, so every
            // row is asked for on each pass even when an earlier one is still missing. A first
            // cell that gives a null string counts as not read; a table with no rows passes at
            // once.
            for (int r = 0; r < w->model()->rowCount(); ++r)
                all = !text(w, r, 0).isNull() && w->model()->isRead(r) && all;
            return all;
        });
    }
    // The column as it shows once the rows asked for have come.
    static bool shows(qt::TableWindow* w, int column, const QStringList& expected) {
        // Compares whole lists, so a wrong number of rows fails as a wrong text does. Each pass
        // reads every cell of the column again and thereby asks for the rows still missing.
        return waitUntil([&] { return columnTexts(w, column) == expected; });
    }
    // Goes through the view's model with the default display role, so it gives the text as shown,
    // shortened where the cell is, and not the full text of the tooltip.
    static QString text(qt::TableWindow* w, int row, int column) {
        QAbstractItemModel* m = w->view()->model();
        return m->data(m->index(row, column)).toString();
    }
    static QStringList columnTexts(qt::TableWindow* w, int column) {
        QStringList out;
        for (int r = 0; r < w->view()->model()->rowCount(); ++r)
            out << text(w, r, column);
        return out;
    }
    // The click goes to the header's viewport, which is the widget that receives the mouse, at the
    // position the section has after scrolling. The middle of the section keeps clear of its
    // edges, where a press would begin to resize a column instead of sorting.
    static void clickHeader(qt::TableWindow* w, int section) {
        QHeaderView* header = w->view()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Writes the table that several tests share. Its second record is marked deleted, so the rows
    // shown are Müller, Bo and Ann, numbered 0, 1 and 2.
    void writePeople() {
        // The memo file is made first because fptBytes fills in the block number of each memo, and
        // the NOTE field of the first record has to hold that number as text.
        std::vector<std::uint32_t> blocks;
        dir.write("PEOPLE.FPT", fptBytes({"likes tea\nand cake"}, blocks));
        DbfLayout layout;
        layout.version = 0xF5;
        layout.driver = 0x02;  // CP850
        layout.fields = {{"NAME", 'C', 12}, {"AGE", 'N', 3}, {"BORN", 'D', 8}, {"NOTE", 'M', 10}};
        // The byte 0x81 is ü in code page 850, so the name only reads as Müller if the driver byte
        // above is honoured.
        layout.records = {{"M\x81ller", "42", "19830412", std::to_string(blocks[0])},
                          {"gone", "1", "", ""},
                          {"Bo", "7", "20011102", ""},
                          {"Ann", "100", "19991231", ""}};
        // Runs parallel to the records, one flag for each in the same order.
        layout.deleted = {false, true, false, false};
        // The table's name is in lower case and its memo file's in upper case, while tests ask for
        // both C:\PEOPLE.DBF and C:\people.dbf, so finding either must not depend on case.
        dir.write("people.dbf", dbfBytes(layout));
    }
};

TEST_F(TableViewWindowTest, OpensATableReadOnlyInItsOwnWindow) {
    execute(dir / "DIRS.DB",
            "CREATE TABLE dirs (directory TEXT, seq INTEGER);"
            "INSERT INTO dirs VALUES ('C:\\B\\', 2), ('C:\\A\\', 1);");
    show();
    // Asked for in lower case although the file is DIRS.DB; the title must carry the name found on
    // the disk, not the one typed.
    qt::TableWindow* w = openTable("C:\\dirs.db");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("C:\\DIRS.DB - Trovix")) << "the name as it is";
    QAbstractItemModel* model = w->view()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(text(w, 0, 0), QStringLiteral("C:\\A\\"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("directory"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("INTEGER"));
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(w->footText(), QStringLiteral("2 rows"));
    EXPECT_FALSE(w->tableChooser()->isVisible()) << "one table needs no choice";
}

TEST_F(TableViewWindowTest, ShowsADbaseFileWithLocaleDatesMemosAndTheDeletedCount) {
    writePeople();
    show();
    qt::TableWindow* w = openTable("C:\\PEOPLE.DBF");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("C:\\people.dbf - Trovix"));
    QAbstractItemModel* m = w->view()->model();
    EXPECT_EQ(columnTexts(w, 0), QStringList({QStringLiteral("Müller"), "Bo", "Ann"}));
    // The expected text is made with the same locale call, so the test holds whatever locale it
    // runs under.
    EXPECT_EQ(text(w, 0, 2), QLocale().toString(QDate(1983, 4, 12), QLocale::ShortFormat));
    // The cell shows the memo's first line and an ellipsis in place of the rest; the tooltip keeps
    // the whole memo with its line break.
    EXPECT_EQ(text(w, 0, 3), QStringLiteral("likes tea \u2026"));
    EXPECT_EQ(m->data(m->index(0, 3), Qt::ToolTipRole).toString(),
              QStringLiteral("likes tea\nand cake"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("D date"));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("C(12) character"));
    // Four records less the deleted one give 3 rows. FoxPro follows from the version byte 0xF5 and
    // CP850 from the driver byte 0x02 that writePeople sets.
    EXPECT_EQ(w->footText(),
              QStringLiteral("3 rows \u00B7 1 deleted record hidden \u00B7 FoxPro, CP850"));
}

TEST_F(TableViewWindowTest, AHeaderClickSortsAndASecondReverses) {
    writePeople();
    show();
    qt::TableWindow* w = openTable("C:\\people.dbf");
    ASSERT_TRUE(w);
    struct Step {
        int section;
        QStringList names;
    };
    // Each column is clicked twice, and the first click on a new column sorts upwards even though
    // the one before was left descending. Sorted as text, the ages would run 100, 42, 7, which is
    // the second step's order, so the first step fails unless they compare as numbers.
    const std::vector<Step> steps = {
        {1, {"Bo", QStringLiteral("Müller"), "Ann"}},  // 7 42 100: numbers as numbers
        {1, {"Ann", QStringLiteral("Müller"), "Bo"}},
        {2, {QStringLiteral("Müller"), "Ann", "Bo"}},  // 1983 1999 2001: dates as dates
        {2, {"Bo", "Ann", QStringLiteral("Müller")}},
    };
    for (const Step& s : steps) {
        clickHeader(w, s.section);
        EXPECT_TRUE(shows(w, 0, s.names)) << "after a click on " << s.section << ": "
                                          << columnTexts(w, 0).join(' ').toStdString();
        EXPECT_TRUE(w->view()->selectionModel()->selection().isEmpty())
            << "a click that sorts selects no column to copy";
    }
    // The last step was the second click on the same column, so the indicator must point down.
    EXPECT_EQ(w->view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(TableViewWindowTest, CtrlCCopiesTheSelectedCellsTabSeparated) {
    execute(dir / "T.DB",
            "CREATE TABLE t (a TEXT, b TEXT, c TEXT);"
            "INSERT INTO t VALUES ('a1', 'b1', 'c1'), ('a2', 'b\t2', 'c2'), ('a3', 'b3', 'c3');");
    show();
    qt::TableWindow* w = openTable("C:\\T.DB");
    ASSERT_TRUE(w);
    QAbstractItemModel* m = w->view()->model();
    struct Case {
        std::vector<std::pair<QModelIndex, QModelIndex>> ranges;
        QString copied;
    };
    // A tab inside a cell is copied as a space, so that b2 does not split into two columns. In the
    // second case only rows and columns with a selected cell are written: a1 and c3 lie in columns
    // a and c, so each line has one tab, and neither column b nor the middle row appears. A single
    // column has no tabs, and each line ends with a line break.
    const std::vector<Case> cases = {
        {{{m->index(0, 0), m->index(1, 1)}}, "a1\tb1\na2\tb 2\n"},
        {{{m->index(0, 0), m->index(0, 0)}, {m->index(2, 2), m->index(2, 2)}},
         "a1\t\n\tc3\n"},  // cells apart keep their places
        {{{m->index(1, 2), m->index(2, 2)}}, "c2\nc3\n"},
    };
    for (const Case& c : cases) {
        QItemSelection selection;
        for (const auto& [from, to] : c.ranges)
            selection.select(from, to);
        w->view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        // Emptied before each copy, so that a key press which copies nothing cannot pass on the
        // text of the case before.
        QApplication::clipboard()->clear();
        w->view()->setFocus();
        QTest::keyClick(w->view(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
    }
}

TEST_F(TableViewWindowTest, CtrlFFindsTextFromTheCurrentCellOn) {
    writePeople();
    show();
    qt::TableWindow* w = openTable("C:\\PEOPLE.DBF");
    ASSERT_TRUE(w);
    w->activateWindow();
    w->view()->setFocus();
    QTest::keyClick(w->view(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* find = w->findField();
    ASSERT_TRUE(waitUntil([&] { return find->isVisible() && find->hasFocus(); }));
    // The search moves the current cell some time after Return is pressed, so its position is
    // waited for and not read at once.
    auto becomes = [&](int row, int column) {
        return waitUntil(
            [&] { return w->view()->currentIndex() == w->view()->model()->index(row, column); });
    };
    // Capitals find Müller, so the search ignores case for ü as well as for plain letters.
    QTest::keyClicks(find, QStringLiteral("MÜL"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_TRUE(becomes(0, 0));

    // The current cell is now (0, 0). The search goes along the row and then down, and starts over
    // from the top after the last row. Its first match is in the part of the memo that the cell
    // hides behind the ellipsis, so whole memos are searched and not just what is shown.
    find->clear();
    QTest::keyClicks(find, QStringLiteral("an"));  // "and cake" in the memo, Ann, the memo again
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_TRUE(becomes(0, 3));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_TRUE(becomes(2, 0));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_TRUE(becomes(0, 3));

    find->clear();
    QTest::keyClicks(find, QStringLiteral("zebra"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] {
        return w->footText().endsWith(QStringLiteral("\u201Czebra\u201D not found"));
    })) << w->footText().toStdString();
    // A search that finds nothing leaves the current cell on the last match.
    EXPECT_EQ(w->view()->currentIndex(), w->view()->model()->index(0, 3));
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
}

TEST_F(TableViewWindowTest, EveryTableAndViewOfAnSqliteFileCanBeChosen) {
    execute(dir / "SHOP.DB",
            "CREATE TABLE items (name TEXT); CREATE TABLE orders (item TEXT, qty INTEGER);"
            "CREATE VIEW big AS SELECT item FROM orders WHERE qty > 1;"
            "INSERT INTO items VALUES ('tea'), ('cake');"
            "INSERT INTO orders VALUES ('tea', 2), ('cake', 1), ('bun', 5);");
    show();
    qt::TableWindow* w = openTable("C:\\SHOP.DB");
    ASSERT_TRUE(w);
    QComboBox* chooser = w->tableChooser();
    ASSERT_TRUE(chooser->isVisible());
    // Tables come before views, so the entries are items, orders and big; the first is the one
    // shown on opening.
    ASSERT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->itemText(2), QStringLiteral("big (view)"));
    EXPECT_EQ(columnTexts(w, 0), QStringList({"tea", "cake"}));
    chooser->setFocus();
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_TRUE(shows(w, 0, QStringList({"tea", "cake", "bun"})));
    // Waited for on its own, since the rows can show before the count at the foot is final.
    EXPECT_TRUE(waitUntil([&] { return w->footText() == QStringLiteral("3 rows"); }))
        << w->footText().toStdString();
    QTest::keyClick(chooser, Qt::Key_Down);
    // The view keeps quantities above 1: tea with 2 and bun with 5, but not cake with 1.
    EXPECT_TRUE(shows(w, 0, QStringList({"tea", "bun"})));
}

// F5 reads the file again: a table another program changed shows as it is now.
TEST_F(TableViewWindowTest, F5ReadsTheTableAgain) {
    execute(dir / "LIVE.DB", "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('old');");
    show();
    qt::TableWindow* w = openTable("C:\\LIVE.DB");
    ASSERT_TRUE(w);
    EXPECT_EQ(columnTexts(w, 0), QStringList({"old"}));
    // Changes both the text and the number of rows, so neither the old cell nor the old count can
    // pass for a fresh reading.
    execute(dir / "LIVE.DB", "DELETE FROM t; INSERT INTO t VALUES ('new'), ('newer');");
    w->view()->setFocus();
    QTest::keyClick(w->view(), Qt::Key_F5);
    EXPECT_TRUE(shows(w, 0, QStringList({"new", "newer"})));
    // All the expected rows can be on show while the count is still open, so the foot is compared
    // only once the model has settled.
    ASSERT_TRUE(waitUntil([&] { return w->model()->settled(); }));
    EXPECT_EQ(w->footText(), QStringLiteral("2 rows"));
}

// A table that cannot be read keeps the one shown and says why at the foot.
TEST_F(TableViewWindowTest, AChoiceThatCannotBeReadKeepsTheTableShown) {
    // SQLite lets a table be dropped while a view still refers to it. The view stays in the schema
    // and in the chooser, and fails only when it is read.
    execute(dir / "LOST.DB",
            "CREATE TABLE gone (x TEXT); CREATE VIEW stale AS SELECT x FROM gone;"
            "CREATE TABLE kept (y TEXT); INSERT INTO kept VALUES ('here');"
            "DROP TABLE gone;");
    show();
    qt::TableWindow* w = openTable("C:\\LOST.DB");
    ASSERT_TRUE(w);
    QComboBox* chooser = w->tableChooser();
    ASSERT_EQ(chooser->count(), 2);
    ASSERT_EQ(chooser->itemText(1), QStringLiteral("stale (view)"));
    chooser->setFocus();
    QTest::keyClick(chooser, Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return w->footText().contains(QStringLiteral("no such table")); }))
        << w->footText().toStdString();
    // The chooser goes back to the entry whose rows are still shown, so the two never disagree
    // after a failed choice.
    EXPECT_EQ(chooser->currentIndex(), 0);
    EXPECT_EQ(columnTexts(w, 0), QStringList({"here"}));
    EXPECT_TRUE(w->footText().contains(QStringLiteral("stale"))) << w->footText().toStdString();
    EXPECT_TRUE(w->footText().contains(QStringLiteral("no such table")))
        << w->footText().toStdString();
}

// The model's signals stay consistent while the count of a large dBASE
// file settles and rows found deleted leave at the end.
TEST_F(TableViewWindowTest, TheModelStaysConsistentWhileTheCountSettles) {
    DbfLayout layout;
    layout.fields = {{"N", 'N', 7}, {"PAD", 'C', 60}};
    for (int i = 0; i < 40000; ++i)
        layout.records.push_back({std::to_string(i), ""});
    // Marks records 20000, 21000 and so on to 39000 as deleted, 20 in all. None lies in the first
    // half, so there a row number equals its record's value, and the final record, 39999, remains
    // as the last row.
    layout.deleted.assign(layout.records.size(), false);
    for (std::size_t i = 20000; i < layout.deleted.size(); i += 1000)
        layout.deleted[i] = true;
    dir.write("BIG.DBF", dbfBytes(layout));
    auto doc = openTableDocument(dir / "BIG.DBF", "C:\\BIG.DBF");
    ASSERT_TRUE(doc.ok());
    auto grid = doc.value()->open(0);
    ASSERT_TRUE(grid.ok());
    qt::TableModel model(std::move(grid).value());
    // Attached before the event loop runs, so that it follows the model's signals from its opening
    // on.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(waitUntil([&] { return model.isOpen(); }));
    EXPECT_EQ(model.rowCount(), static_cast<int>(qt::TableModel::kRowsAtFirst))
        << "the view hears of the rest after its first paint";
    EXPECT_TRUE(waitUntil([&] {
        return model.data(model.index(3, 0), Qt::DisplayRole).toString() == QStringLiteral("3");
    }));
    // Must be checked before settleWhenIdle, which has the model go on to the final count.
    EXPECT_FALSE(model.counted()) << "the rest was read before the first rows";
    model.settleWhenIdle();
    ASSERT_TRUE(waitUntil([&] { return model.settled(); }));
    EXPECT_EQ(model.rowCount(), 40000 - 20);
    // The row number is worked out afresh on every pass, and the last row may still have to be
    // read even though the count is settled.
    EXPECT_TRUE(waitUntil([&] {
        return model.data(model.index(model.rowCount() - 1, 0), Qt::DisplayRole).toString() ==
               QStringLiteral("39999");
    }));
    EXPECT_EQ(model.footText(),
              QStringLiteral("%1 rows \u00B7 20 deleted records hidden \u00B7 dBASE III, CP437")
                  .arg(QLocale().toString(39980)));
}

// A large view shows its first rows before it is counted; its count grows
// while idle to the rows there are, and a pause in reading leaves the file
// free for a program that writes it.
TEST_F(TableViewWindowTest, AViewGrowsToItsCountAndAPauseFreesTheFile) {
    // The table holds 1 to 60000 and the view its 30000 even numbers, so row r shows 2 * (r + 1):
    // row 3 shows 8, and row 20000 shows 40002.
    const std::string file = dir / "VIEW.DB";
    execute(file,
            "CREATE TABLE t (n INTEGER);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 60000) "
            "INSERT INTO t SELECT i FROM c;"
            "CREATE VIEW evens AS SELECT n FROM t WHERE n % 2 = 0;");
    auto doc = openTableDocument(file, "C:\\VIEW.DB");
    ASSERT_TRUE(doc.ok());
    // Index 0 is the table and 1 the view, in the order the window's chooser lists them.
    auto grid = doc.value()->open(1);
    ASSERT_TRUE(grid.ok());
    qt::TableModel model(std::move(grid).value());
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(waitUntil([&] { return model.isOpen(); }));
    EXPECT_FALSE(model.counted()) << "the view was read whole before its first rows";
    auto shows = [&](int row, const char* value) {
        return waitUntil([&] {
            return model.data(model.index(row, 0), Qt::DisplayRole).toString() ==
                   QLatin1String(value);
        });
    };
    EXPECT_TRUE(shows(3, "8"));
    model.settleWhenIdle();
    ASSERT_TRUE(waitUntil([&] { return model.settled(); }));
    EXPECT_EQ(model.rowCount(), 30000);
    EXPECT_EQ(model.footText(), QStringLiteral("%1 rows").arg(QLocale().toString(30000)));
    EXPECT_TRUE(shows(20000, "40002"));
    EXPECT_TRUE(shows(20200, "40402"));
    // A second connection stands for the other program. While the model holds its read lock the
    // insert fails as busy and changes nothing; with no busy timeout set it returns at once, and
    // the wait lets the event loop run between attempts so that the model can reach a pause and
    // let go of the file.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    EXPECT_TRUE(waitUntil([&] {
        return sqlite3_exec(writer, "INSERT INTO t VALUES (0)", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    }));
    sqlite3_close(writer);
}

TEST_F(TableViewWindowTest, ReportsDocumentsItCannotOpen) {
    show();
    struct Case {
        engine::FrontEnd::Document kind;
        std::string path, status;
    };
    // The first three kinds are refused for what they are, on a drive that exists; the table is
    // refused for its path, as Q: is not mapped.
    const std::vector<Case> cases = {
        {engine::FrontEnd::Document::Form, "C:\\BROWSE.FSL",
         "Cannot open form C:\\BROWSE.FSL: this host does not open forms"},
        {engine::FrontEnd::Document::Report, "C:\\LIST.RSL",
         "Cannot open report C:\\LIST.RSL: this host does not open reports"},
        {engine::FrontEnd::Document::Library, "C:\\TOOLS.LSL",
         "Cannot open library C:\\TOOLS.LSL: this host does not open libraries"},
        {engine::FrontEnd::Document::TableView, "Q:\\X.DB",
         "Cannot open table Q:\\X.DB: no drive holds it"},
    };
    for (const Case& c : cases) {
        form->openDocument(c.kind, c.path);
        // Read straight after the call, without running the event loop: these refusals have to be
        // reported before openDocument returns.
        EXPECT_EQ(window.statusText().toStdString(), c.status);
    }
    EXPECT_TRUE(tableWindows().empty());
}

}  // namespace
}  // namespace trovix::testing
