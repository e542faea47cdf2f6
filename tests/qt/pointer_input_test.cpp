// Real Qt mouse and key input on the window reaches the engine as the same
// events that the form's methods get from scripted input.
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "host/qt/items_model.h"
#include "host/qt/look.h"
#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

struct RowCase {
    const char* list;
    const char* field;
    long items;
    long row;  // the row double-clicked, scrolled into view first
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.list << " row " << c.row << " of " << c.items;
}

class ListDoubleClickTest : public QtWindowTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ListDoubleClickTest, ReachesTheFieldWithTheRowSelectedFirst) {
    const RowCase c = GetParam();
    fillList(c.list, c.items);
    record(c.field, {"mouseDown", "mouseUp", "mouseClick", "mouseDouble"});
    show();
    QListView* view = window.page()->listView(object(c.list));
    ASSERT_NE(view, nullptr);
    const QModelIndex index = view->model()->index(static_cast<int>(c.row - 1), 0);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    const QRect row = view->visualRect(index);
    ASSERT_TRUE(view->viewport()->rect().contains(row.center()));

    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                       inWindow(view->viewport(), row.center()));

    const std::string f = c.field;
    const std::vector<Recorded> expected = {{f, "mouseDown", c.row, true},
                                            {f, "mouseUp", c.row, true},
                                            {f, "mouseClick", c.row, true},
                                            {f, "mouseDouble", c.row, true},
                                            {f, "mouseUp", c.row, true}};
    EXPECT_EQ(recorded, expected);
    // The list shows the engine's selection, and Qt keeps none of its own.
    EXPECT_EQ(static_cast<qt::ItemsModel*>(view->model())->selection(), c.row);
    EXPECT_EQ(view->model()->data(index, Qt::BackgroundRole).value<QBrush>().color(),
              qt::kSelection);
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lists, ListDoubleClickTest,
                         ::testing::Values(RowCase{"pathsList", "pathsListBox", 5, 3},
                                           RowCase{"Pathslist", "pathsListBox", 1000, 700},
                                           RowCase{"drivesList", "drivesListBox", 26, 20},
                                           RowCase{"Dateilist", "Dateilistbox", 40, 3}));

// Below the last item the view finds no row under the pointer, so the
// double-click offers none, whatever was selected.
TEST_F(QtWindowTest, ADoubleClickBelowTheLastItemOffersNone) {
    fillList("pathsList", 3);
    object("pathsList").list().setSelection(2);
    record("pathsListBox", {"mouseClick", "mouseDouble"});
    show();
    QListView* view = window.page()->listView(object("pathsList"));
    const QRect last = view->visualRect(view->model()->index(2, 0));
    const QPoint below(last.center().x(), view->viewport()->height() - 3);
    ASSERT_GT(below.y(), last.bottom());
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                       inWindow(view->viewport(), below));
    const std::vector<Recorded> expected = {{"pathsListBox", "mouseClick", 0, true},
                                            {"pathsListBox", "mouseDouble", 0, true}};
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(object("pathsListBox").value(), "");
}

// A list of a million items is one model over the engine's items: no copy,
// no widget per item, and the row under the pointer is still the right one.
TEST_F(QtWindowTest, AMillionItemsShowAndTheLastRowIsReachable) {
    constexpr long kItems = 1'100'000;
    object("Dateilist").list().setCount(kItems);
    record("Dateilistbox", {"mouseDouble"});
    show();
    QListView* view = window.page()->listView(object("Dateilist"));
    auto* model = static_cast<qt::ItemsModel*>(view->model());
    EXPECT_EQ(model->rowCount(), kItems);
    EXPECT_EQ(model->items().get(), object("Dateilist").list().items().get());
    view->scrollToBottom();
    QCoreApplication::processEvents();
    const QModelIndex last = model->index(static_cast<int>(kItems - 1));
    const QRect row = view->visualRect(last);
    ASSERT_TRUE(view->viewport()->rect().contains(row.center()));

    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                       inWindow(view->viewport(), row.center()));

    ASSERT_EQ(recordedOf("mouseDouble").size(), 1u);
    EXPECT_EQ(recordedOf("mouseDouble")[0].selection, kItems);
}

class ExitBoxTest : public QtWindowTest {
protected:
    void SetUp() override {
        record("btnExit", {"mouseDown", "mouseUp", "mouseExit", "mouseEnter"});
        show();
        centre = inWindow(qt::pageRect(object("btnExit")).center());
        recorded.clear();
    }
    QPoint centre;
};

TEST_F(ExitBoxTest, PressAndReleaseOnTheBoxReachItsMouseDownAndMouseUp) {
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, centre);

    const std::vector<Recorded> downUp = {{"btnExit", "mouseDown", 0, true},
                                          {"btnExit", "mouseUp", 0, true}};
    std::vector<Recorded> seen;
    for (const Recorded& r : recorded) {
        if (r.event == "mouseDown" || r.event == "mouseUp")
            seen.push_back(r);
    }
    EXPECT_EQ(seen, downUp);
}

TEST_F(ExitBoxTest, ADragOutOfTheBoxStillReleasesOnItWithoutTheMouse) {
    const QPoint outside = inWindow(QPoint(300, 40));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(window.windowHandle(), outside);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, outside);

    const std::vector<Recorded> expected = {{"btnExit", "mouseEnter", 0, true},
                                            {"btnExit", "mouseDown", 0, true},
                                            {"btnExit", "mouseExit", 0, false},
                                            {"btnExit", "mouseUp", 0, false}};
    EXPECT_EQ(recorded, expected);
}

// Moves without a button held reach the engine over the page and over a
// list alike; the engine makes the enter and exit events of them.
TEST_F(QtWindowTest, MovesWithoutAButtonMakeEnterAndExit) {
    record("btnExit", {"mouseEnter", "mouseExit"});
    record("pathsListBox", {"mouseEnter", "mouseExit"});
    show();
    QListView* paths = window.page()->listView(object("pathsList"));
    QTest::mouseMove(window.windowHandle(), inWindow(qt::pageRect(object("btnExit")).center()));
    QTest::mouseMove(window.windowHandle(), inWindow(paths->viewport(), QPoint(20, 20)));
    QTest::mouseMove(window.windowHandle(), inWindow(QPoint(565, 305)));

    const std::vector<Recorded> expected = {{"btnExit", "mouseEnter", 0, true},
                                            {"btnExit", "mouseExit", 0, false},
                                            {"pathsListBox", "mouseEnter", 0, true},
                                            {"pathsListBox", "mouseExit", 0, false}};
    EXPECT_EQ(recorded, expected);
}

// What is typed into the pattern field reaches the engine once, when it is
// committed: on Enter, or when the focus moves to a list.
TEST_F(QtWindowTest, TypedPatternIsCommittedOnEnterAndOnLeavingTheField) {
    record("Dateityp", {"newValue"});
    show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* box = window.page()->typingBox(object("Dateityp"));
    ASSERT_NE(box, nullptr);
    box->setFocus();

    QTest::keyClicks(box, "*.txt");
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(object("Dateityp").value(), "");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(object("Dateityp").value(), "*.txt");
    EXPECT_EQ(recordedOf("newValue").size(), 1u);

    QTest::keyClicks(box, "x");
    QListView* files = window.page()->listView(object("Dateilist"));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      inWindow(files->viewport(), QPoint(10, 10)));
    EXPECT_EQ(object("Dateityp").value(), "*.txtx");
    EXPECT_EQ(recordedOf("newValue").size(), 2u);
}

// A value a method writes shows in the field that accepts typing, too.
TEST_F(QtWindowTest, ValueWrittenByTheFormShowsInTheTypingBox) {
    show();
    object("Dateityp").setValue("*.doc");
    EXPECT_EQ(window.page()->typingBox(object("Dateityp"))->text(), QStringLiteral("*.doc"));
}

}  // namespace
}  // namespace trovix::testing
