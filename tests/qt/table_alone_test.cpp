// The window of trovix --table: the table chosen by name, and the keys
// that close it.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <clocale>

#include "app/table_view.h"
#include "host/core/base/translate.h"
#include "host/qt/table_model.h"
#include "host/qt/table_window.h"
#include "tests/qt/qt_window.h"
#include "tests/support/guards.h"
#include "tests/support/sql_file.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

// Opens a table window on a small SQLite file and checks which table it chooses, what is reported
// for an unknown name and which keys close it. open() keeps the window in a QPointer, which turns
// null when the window is deleted, by a test or by itself after closing. Just one window is
// tracked, so a test lets go of the last one before it calls open() again.
class TableAloneTest : public ::testing::Test {
protected:
    TableAloneTest() {
        execute(dir / "SHOP.DB",
                "CREATE TABLE items (name TEXT); CREATE TABLE orders (item TEXT);"
                "CREATE VIEW big AS SELECT item FROM orders;"
                "INSERT INTO items VALUES ('tea'); INSERT INTO orders VALUES ('bun'), ('cake');");
    }
    // After a test has closed or deleted the window the pointer is null and this does nothing. A
    // window left open goes here, while app and dir still exist.
    ~TableAloneTest() override { delete window; }

    // The window, shown and active, for the table named `table`.
    qt::TableWindow* open(const std::optional<std::string>& table) {
        // The relative name is resolved against the last argument, and drives maps C to the same
        // directory, so the title reads C:\SHOP.DB.
        auto opened = app::openTableAlone(drives, "SHOP.DB", table, dir.path());
        EXPECT_TRUE(opened.ok()) << (opened ? "" : opened.error().message());
        if (!opened)
            return nullptr;
        window = opened.value();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    // A window closed deletes itself as the event loop goes on.
    bool closedAndGone() {
        if (window.isNull() || window->isVisible())
            return false;
        // Closing only posts the deletion, and Qt holds DeferredDelete events back until control
        // returns to the event loop, so they are sent here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    ApplicationGuard app;
    TempDir dir;
    DriveMap drives{{{'C', dir.path()}}};
    QPointer<qt::TableWindow> window;
};

TEST_F(TableAloneTest, ShowsTheTableNamedAsTheFileOrTheChooserNamesIt) {
    struct Case {
        std::optional<std::string> table;
        int chosen;
        int rows;
    };
    // No name takes the first entry, items, with 1 row. orders and big both show 2 rows, as the
    // view selects from orders, so only the chooser's index tells them apart.
    const std::vector<Case> cases = {
        {std::nullopt, 0, 1}, {"orders", 1, 2}, {"big", 2, 2}, {"big (view)", 2, 2}};
    for (const Case& c : cases) {
        qt::TableWindow* w = open(c.table);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("C:\\SHOP.DB - Trovix"));
        // The window reads on a thread of its own: the table comes as it opens.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return w->model()->isOpen() && w->view()->model()->rowCount() == c.rows;
        })) << c.table.value_or("(none)");
        EXPECT_EQ(w->tableChooser()->currentIndex(), c.chosen) << c.table.value_or("(none)");
        EXPECT_EQ(w->view()->model()->rowCount(), c.rows) << c.table.value_or("(none)");
        delete window;
    }
    auto none = app::openTableAlone(drives, dir / "SHOP.DB", "bag", "/");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message(), "Cannot open table C:\\SHOP.DB: it holds no table named bag");
}

// In German the chooser lists a view as "big (Sicht)", and a script's
// English "big (view)" still names it.
TEST_F(TableAloneTest, AViewIsNamedInTheUsersLanguageAndInEnglish) {
    EnvironmentGuard environment{"LANGUAGE", "LC_ALL"};
    ::unsetenv("LANGUAGE");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    useCatalogues(TROVIX_TEST_BINARY_DIR "/share/locale");
    for (const char* name : {"big", "big (view)", "big (Sicht)"}) {
        qt::TableWindow* w = open(std::string(name));
        ASSERT_TRUE(w) << name;
        EXPECT_EQ(w->tableChooser()->currentText(), QStringLiteral("big (Sicht)")) << name;
        delete window;
    }
    auto none = app::openTableAlone(drives, dir / "SHOP.DB", "bag (view)", "/");
    ASSERT_FALSE(none.ok());
    // The unknown name is quoted as it was given: its (view) is neither cut off nor translated.
    EXPECT_EQ(none.error().message(),
              "Fehler beim Öffnen der Tabelle C:\\SHOP.DB: Die Datei enthält keine Tabelle namens "
              "bag (view)");
    // The locale belongs to the whole process, so it is put back to C for tests that run later.
    std::setlocale(LC_ALL, "C");
}

TEST_F(TableAloneTest, EscapeAndCtrlWCloseTheWindowAndEscapeInTheSearchOnlyTheSearch) {
    for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_W, Qt::ControlModifier}}) {
        ASSERT_TRUE(open(std::nullopt));
        QTest::keyClick(window->view(), key, modifiers);
        EXPECT_TRUE(closedAndGone());
    }

    ASSERT_TRUE(open(std::nullopt));
    QTest::keyClick(window->view(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* find = window->findField();
    ASSERT_TRUE(find->isVisible() && find->hasFocus());
    QTest::keyClick(find, Qt::Key_Escape);
    ASSERT_FALSE(window.isNull()) << "Escape in the search closes only the search";
    EXPECT_FALSE(find->isVisible());
    // The focus must return to the table: Escape has just closed the search, and the same key now
    // has to close the window.
    EXPECT_TRUE(window->view()->hasFocus());
    QTest::keyClick(window->view(), Qt::Key_Escape);
    EXPECT_TRUE(closedAndGone());
}

}  // namespace
}  // namespace trovix::testing
