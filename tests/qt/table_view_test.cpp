// The host's read-only table view: the first table of an SQLite file in
// table order, the file left untouched, and documents it cannot open
// reported on the status line.
#include <sqlite3.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTableView>

#include "host/qt/table_data.h"
#include "host/qt/table_window.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

void execute(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<std::string> firstColumn(const qt::TableData& data) {
    std::vector<std::string> column;
    for (const auto& row : data.rows)
        column.push_back(row.at(0));
    return column;
}

TEST(TableData, ReadsTheFirstTableInSeqOrderElseRowidOrder) {
    TempDir dir;
    const std::string dirs = dir / "DIRS.DB";
    execute(dirs,
            "CREATE TABLE dirs (directory TEXT, seq INTEGER);"
            "INSERT INTO dirs VALUES ('C:\\B\\', 2), ('C:\\C\\', 3), ('C:\\A\\', 1);"
            "CREATE TABLE later (x TEXT);");
    auto read = qt::readFirstTable(dirs, "C:\\DIRS.DB");
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read->name, "dirs");
    EXPECT_EQ(read->columns, (std::vector<std::string>{"directory", "seq"}));
    EXPECT_EQ(firstColumn(*read), (std::vector<std::string>{"C:\\A\\", "C:\\B\\", "C:\\C\\"}));

    const std::string plain = dir / "plain.db";
    execute(plain, "CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('z'), ('a'), (NULL);");
    auto rows = qt::readFirstTable(plain, "C:\\plain.db");
    ASSERT_TRUE(rows.ok()) << rows.error().message();
    EXPECT_EQ(firstColumn(*rows), (std::vector<std::string>{"z", "a", ""}));
}

TEST(TableData, NeverWritesTheFile) {
    TempDir dir;
    const std::string file = dir / "files.db";
    execute(file,
            "PRAGMA journal_mode=DELETE; CREATE TABLE files (Files TEXT, seq INTEGER);"
            "INSERT INTO files VALUES ('A.TXT', 1);");
    const std::string before = readFile(file);
    ::chmod(file.c_str(), 0444);
    ASSERT_TRUE(qt::readFirstTable(file, "C:\\files.db").ok());
    EXPECT_EQ(readFile(file), before);
    struct stat st {};
    EXPECT_NE(::stat((file + "-journal").c_str(), &st), 0);
    EXPECT_NE(::stat((file + "-wal").c_str(), &st), 0);
}

TEST(TableData, ReportsFilesThatAreNoTables) {
    TempDir dir;
    dir.write("NOTES.DB", "this is not a database, only some words");
    const std::string empty = dir / "EMPTY.DB";
    execute(empty, "CREATE VIEW v AS SELECT 1;");
    for (const std::string& name :
         {std::string("NOTES.DB"), std::string("MISSING.DB"), std::string("EMPTY.DB")}) {
        auto read = qt::readFirstTable(dir / name, "C:\\" + name);
        ASSERT_FALSE(read.ok()) << name;
        EXPECT_EQ(read.error().subject, "C:\\" + name);
        EXPECT_EQ(read.error().op, "Cannot open table");
    }
    struct stat st {};
    EXPECT_NE(::stat((dir / "MISSING.DB").c_str(), &st), 0) << "a missing file was created";
}

struct WithTempDir {
    TempDir dir;
};

// The directory comes first, so that drive C can map it.
class TableViewWindowTest : public WithTempDir, public QtWindowTest {
protected:
    static Settings onDriveC(const std::string& root) {
        Settings s;
        s.drives = DriveMap({{'C', root}});
        return s;
    }
    TableViewWindowTest() : QtWindowTest(onDriveC(dir.path()), dir.path()) {
        host.setReporter([this](const std::string& line) { window.showStatus(line); });
    }
    std::vector<QTableView*> tableViews() {
        std::vector<QTableView*> views;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* table = qobject_cast<qt::TableWindow*>(top)) {
                for (QTableView* view : table->findChildren<QTableView*>())
                    views.push_back(view);
            }
        }
        return views;
    }
};

TEST_F(TableViewWindowTest, OpensATableReadOnlyInItsOwnWindow) {
    execute(dir / "DIRS.DB",
            "CREATE TABLE dirs (directory TEXT, seq INTEGER);"
            "INSERT INTO dirs VALUES ('C:\\B\\', 2), ('C:\\A\\', 1);");
    show();
    form->openDocument(engine::FrontEnd::Document::TableView, "C:\\dirs.db");
    const auto views = tableViews();
    ASSERT_EQ(views.size(), 1u);
    QAbstractItemModel* model = views[0]->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("C:\\A\\"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("directory"));
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    views[0]->window()->close();
}

TEST_F(TableViewWindowTest, ReportsDocumentsItCannotOpen) {
    show();
    struct Case {
        engine::FrontEnd::Document kind;
        std::string path, status;
    };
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
        EXPECT_EQ(window.statusText().toStdString(), c.status);
    }
    dir.write("BAD.DB", "not a database at all, just text");
    form->openDocument(engine::FrontEnd::Document::TableView, "C:\\BAD.DB");
    EXPECT_TRUE(window.statusText().startsWith("Cannot open table C:\\BAD.DB: "));
    EXPECT_TRUE(tableViews().empty());
}

}  // namespace
}  // namespace trovix::testing
