// The table view on files made to harm it: the window paints and closes
// at once whatever the file does, a cell shows its first characters and
// its read text in a tooltip, number columns never cut a number, and a
// file that changes or shrinks while shown is said to at the foot.
#include <sqlite3.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include "host/qt/table_cells.h"
#include "host/qt/table_model.h"
#include "host/qt/table_window.h"
#include "tests/qt/qt_window.h"
#include "tests/support/dbase_fixture.h"
#include "tests/support/sql_file.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class HostileTableView : public ::testing::Test {
protected:
    HostileTableView() { ensureApplication(); }
    ~HostileTableView() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<qt::TableWindow*>(top))
                delete top;
    }
    // The window on a file, opened as the navigator opens it, shown.
    qt::TableWindow* show(const std::string& file, const ReadLimits& limits = {}) {
        auto doc = openTableDocument(file, "C:\\HOSTILE", limits);
        EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().message());
        if (!doc.ok())
            return nullptr;
        auto window = qt::TableWindow::open(std::move(doc).value(), QStringLiteral("C:\\HOSTILE"));
        EXPECT_TRUE(window.ok());
        if (!window.ok())
            return nullptr;
        qt::TableWindow* w = window.value();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    static QString cell(qt::TableWindow* w, int row, int column, int role = Qt::DisplayRole) {
        QAbstractItemModel* m = w->view()->model();
        return m->data(m->index(row, column), role).toString();
    }
    TempDir dir;
};

// Huge cells reach the view as their first characters, and their tooltip
// holds what was read of them (the bound) and how long they are.
TEST_F(HostileTableView, HugeCellsShowTheirBeginningAndTheirLengthInATooltip) {
    execute(dir / "big.db",
            "CREATE VIEW huge AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
            "WHERE i < 40) SELECT i, printf('%.*c', 40000000, 'x') AS cell FROM c;");
    DbfLayout layout;
    layout.version = 0xF5;
    layout.fields = {{"I", 'N', 2}, {"CELL", 'C', 65000}};
    for (int i = 1; i <= 40; ++i)
        layout.records.push_back({std::to_string(i), std::string(65000, 'x')});
    dir.write("WIDE.DBF", dbfBytes(layout));
    struct Case {
        std::string file;
        std::size_t read, whole;
    };
    for (const Case& c :
         {Case{dir / "big.db", 65536, 40000000}, Case{dir / "WIDE.DBF", 65000, 0}}) {
        SCOPED_TRACE(c.file);
        auto doc = openTableDocument(c.file, "C:\\HOSTILE");
        ASSERT_TRUE(doc.ok());
        auto grid = doc.value()->open(0);
        ASSERT_TRUE(grid.ok());
        qt::TableModel model(std::move(grid).value());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(waitUntil([&] { return model.isOpen(); }));
        model.settleWhenIdle();
        ASSERT_TRUE(waitUntil([&] {
            model.data(model.index(39, 0), Qt::DisplayRole);  // asks for the last rows
            return model.settled() && model.isRead(39);
        })) << model.footText().toStdString();
        EXPECT_EQ(model.rowCount(), 40);
        for (int row : {0, 39}) {
            const QString shown = model.data(model.index(row, 1), Qt::DisplayRole).toString();
            EXPECT_EQ(shown, QString(qt::kShownChars, QLatin1Char('x')) + QStringLiteral("\u2026"));
            const QString tip = model.data(model.index(row, 1), Qt::ToolTipRole).toString();
            EXPECT_EQ(tip.count(QLatin1Char('x')), static_cast<qsizetype>(c.read));
            if (c.whole) {
                EXPECT_TRUE(
                    tip.startsWith(QStringLiteral("The first %1 of %2 bytes:\n\nxxx")
                                       .arg(QLocale().toString(static_cast<qulonglong>(c.read)),
                                            QLocale().toString(static_cast<qulonglong>(c.whole)))))
                    << tip.left(60).toStdString();
            }
        }
    }
}

// A view that never yields a row: the window paints at once and says it
// is counting; closed in the middle, it goes at once.
TEST_F(HostileTableView, AViewThatNeverYieldsPaintsAtOnceAndClosesMidCount) {
    execute(dir / "never.db",
            "CREATE VIEW never AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
            "SELECT i FROM c WHERE i < 0;");
    ReadLimits limits;
    limits.statementTime = std::chrono::seconds(60);
    limits.countTime = std::chrono::seconds(60);
    QPointer<qt::TableWindow> w = show(dir / "never.db", limits);
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return w->model()->isOpen(); }));
    EXPECT_EQ(w->footText(), QStringLiteral("0 rows (counting)"));
    QDeadlineTimer bound(5000);
    w->close();
    EXPECT_TRUE(waitUntil([&] { return w.isNull(); }, 5000));
    EXPECT_FALSE(bound.hasExpired()) << "closing waited on the file";
}

// Ids of any length fit their column: a column widens as wider numbers
// come into view (the first rows' ids are short), whatever its type.
TEST_F(HostileTableView, NumberColumnsNeverCutANumber) {
    execute(dir / "ids.db",
            "CREATE TABLE t (id INTEGER PRIMARY KEY, amount REAL, name TEXT, code);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 120000) "
            "INSERT INTO t SELECT i, i * 1000.25, 'n', i * 1000 FROM c;");
    qt::TableWindow* w = show(dir / "ids.db");
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return w->model()->settled() && w->model()->isRead(0); }));
    QTableView* view = w->view();
    view->scrollToBottom();
    const int last = w->model()->rowCount() - 1;
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return w->model()->isRead(last);
    }));
    QApplication::processEvents();
    const QFontMetrics metrics(view->font());
    const int margins =
        2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int column : {0, 1, 3}) {  // the last of no declared type
        const QString widest = cell(w, last, column);
        EXPECT_GE(view->columnWidth(column) - margins, metrics.horizontalAdvance(widest))
            << widest.toStdString() << " in column " << column;
    }
}

// Rows larger than a block holds come a few at a time. A view repaints
// only the rows the model says changed: the model says so of the rows it
// was asked for and has not brought yet, so that a view at the end of such
// rows asks for them again, and they come.
TEST_F(HostileTableView, RowsLargerThanABlockAllComeToAViewThatAsked) {
    execute(dir / "notes.db",
            "CREATE TABLE notes (name TEXT, body TEXT);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
            "INSERT INTO notes SELECT 'n' || i, printf('%.*c', 200000, 'x') FROM c;"
            "CREATE VIEW forwards AS SELECT * FROM notes;");  // read forwards only
    auto doc = openTableDocument(dir / "notes.db", "C:\\NOTES.DB");
    ASSERT_TRUE(doc.ok());
    auto grid = doc.value()->open(1);
    ASSERT_TRUE(grid.ok());
    qt::TableModel model(std::move(grid).value());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return model.isOpen(); }));
    // A view showing rows 980 to 999, which paints what changed there.
    const int top = 980, bottom = 999;
    auto paint = [&](int from, int to) {
        for (int r = std::max(from, top); r <= std::min(to, bottom); ++r)
            model.data(model.index(r, 0), Qt::DisplayRole);
    };
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { paint(a.row(), b.row()); });
    paint(top, bottom);
    EXPECT_TRUE(waitUntil([&] { return model.isRead(top) && model.isRead(bottom); }));
    EXPECT_EQ(model.data(model.index(bottom, 0), Qt::DisplayRole).toString(),
              QStringLiteral("n1000"));
}

// A dBASE file cut short while shown says so at the foot where its rows
// are missing.
TEST_F(HostileTableView, ADbaseFileCutShortSaysSoAtTheFoot) {
    DbfLayout layout;
    layout.fields = {{"N", 'N', 7}, {"PAD", 'C', 40}};
    for (int i = 0; i < 60000; ++i)
        layout.records.push_back({std::to_string(i), ""});
    const std::string bytes = dbfBytes(layout);
    const std::string file = dir.write("CUT.DBF", bytes);
    qt::TableWindow* w = show(file);
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return w->model()->isOpen() && w->model()->isRead(0); }));
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
    w->model()->settleWhenIdle();
    w->view()->scrollToBottom();
    EXPECT_TRUE(waitUntil([&] {
        return w->footText().contains(QStringLiteral("cut short since it was opened"));
    })) << w->footText().toStdString();
}

// A file read as unchanging says so at the foot once another program
// writes it; F5 reads it again as it is.
TEST_F(HostileTableView, AFileWrittenWhileShownSaysSoAndF5ReadsItAgain) {
    const std::string file = dir / "live.db";
    execute(file,
            "PRAGMA journal_mode=WAL; CREATE TABLE t (x INTEGER);"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000) "
            "INSERT INTO t SELECT i FROM c;");
    ASSERT_NE(::access((file + "-wal").c_str(), F_OK), 0);
    qt::TableWindow* w = show(file);
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return w->model()->settled() && w->model()->isRead(0); }));
    execute(file, "DELETE FROM t WHERE x > 10;");
    w->view()->scrollToBottom();
    EXPECT_TRUE(waitUntil([&] {
        return w->footText().contains(QStringLiteral("changed since it was opened"));
    })) << w->footText().toStdString();
    w->view()->setFocus();
    QTest::keyClick(w->view(), Qt::Key_F5);
    EXPECT_TRUE(waitUntil([&] { return w->footText() == QStringLiteral("10 rows"); }))
        << w->footText().toStdString();
}

}  // namespace
}  // namespace trovix::testing
