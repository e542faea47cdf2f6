// The read-only table view window.
#include "host/qt/table_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "host/core/base/translate.h"
#include "host/qt/table_cells.h"
#include "host/qt/table_model.h"

namespace trovix::qt {

namespace {

// Columns are as wide as this many of the first rows need, within reason;
// no cell's text is measured beyond its first characters.
constexpr int kRowsMeasured = 40;
constexpr int kCharsMeasured = 64;
constexpr int kWidest = 320;
constexpr int kNarrowest = 48;

QString text(const char* english) {
    return QString::fromUtf8(english);
}

bool isNumber(const QString& value) {
    bool ok = false;
    value.trimmed().toDouble(&ok);
    return ok;
}

}  // namespace

// The window is returned without being shown, and the table is not open yet: the outcome comes
// later through the model's signals. The caller gets a plain pointer that dies when the window
// closes, since closing deletes it.
Result<TableWindow*> TableWindow::open(std::unique_ptr<TableDocument> document,
                                       const QString& dosPath, QWidget* parent,
                                       std::optional<int> table) {
    if (document->tableNames().empty())
        return Error{N_("Cannot open table"), dosPath.toStdString(), _("it holds no table")};
    auto* window = new TableWindow(std::move(document), dosPath, parent);
    // Setting the index from code does not fire activated(), so the table is opened once, by the
    // call below. Without a given table, the first one that opens is shown, starting from 0.
    if (table)
        window->chooser_->setCurrentIndex(*table);
    window->model_->openTable(table.value_or(0), !table);
    return window;
}

TableWindow::TableWindow(std::unique_ptr<TableDocument> document, const QString& dosPath,
                         QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(dosPath + QStringLiteral(" - Trovix"));
    model_ = new TableModel(std::move(document), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeChooserRow());
    makeView();
    layout->addWidget(view_, 1);
    layout->addWidget(makeFindBar());
    makeFoot();
    layout->addWidget(foot_);
    // The shortcuts and connections use the view, the find field and the foot, so those are made
    // before this point. The model is connected here before open() asks it for a table.
    addKeys();
    listenToModel();
    resize(640, 400);
    updateFoot();
}

QWidget* TableWindow::makeChooserRow() {
    chooser_ = new QComboBox;
    for (const std::string& name : model_->tableNames())
        chooser_->addItem(QString::fromStdString(name));
    chooser_->setAccessibleName(text(_("Table")));
    chooserRow_ = new QWidget(this);
    auto* label = new QLabel(text(_("Table:")), chooserRow_);
    label->setBuddy(chooser_);
    auto* row = new QHBoxLayout(chooserRow_);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(label);
    row->addWidget(chooser_, 1);
    // With one table there is nothing to choose, so the row is hidden, but the chooser still
    // exists for the code that sets its index.
    chooserRow_->setVisible(model_->tableNames().size() > 1);
    // activated() answers the user's choice alone. The index changes made by tableOpened() and
    // tableNotOpened() do not come here and cannot open a table again.
    connect(chooser_, &QComboBox::activated, this, [this](int table) {
        if (table != shown_)
            model_->openTable(table);
    });
    return chooserRow_;
}

void TableWindow::makeView() {
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setAccessibleName(text(_("Rows")));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setWordWrap(false);
    // Rows of one height need no measuring: a million rows scroll at once.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height, from the font plus 6 pixels, serves for all rows.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    QHeaderView* header = view_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    // Turning sorting on makes the view sort at once by the column its indicator names. With -1
    // set first, that reaches the model as sort(-1), which returns without work while the table is
    // in its own order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view_->setSortingEnabled(true);  // a click on a header sorts, and selects no column
    // The signal also comes when the code sets a width; sizing_ is true during those calls, so
    // what remains is the user's own resizing. sizeColumns() leaves such columns alone.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (!sizing_)
            userSized_.insert(column);
    });
    // A scroll area's cells are painted on its viewport, so the paint events that eventFilter()
    // waits for arrive there and not at the view itself.
    view_->viewport()->installEventFilter(this);
}

QWidget* TableWindow::makeFindBar() {
    findBar_ = new QWidget(this);
    auto* label = new QLabel(text(_("Find:")), findBar_);
    find_ = new QLineEdit(findBar_);
    find_->setAccessibleName(text(_("Find")));
    label->setBuddy(find_);
    auto* row = new QHBoxLayout(findBar_);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(label);
    row->addWidget(find_, 1);
    findBar_->hide();
    return findBar_;
}

void TableWindow::makeFoot() {
    foot_ = new QLabel(this);
    foot_->setAccessibleName(text(_("Row count")));
    foot_->setContentsMargins(4, 2, 4, 2);
    // The line can hold notes, error texts and what the user searched for; as plain text, a "<b>"
    // in them shows as typed.
    foot_->setTextFormat(Qt::PlainText);
    foot_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long line is cut
}

void TableWindow::addKeys() {
    // Limited to the view's own focus, so that the copy key in the find field still copies the
    // text selected there.
    auto* copy = new QShortcut(QKeySequence::Copy, view_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &TableWindow::copySelection);
    // shown_ is negative until a table has opened; F5 then tries table 0. The last argument asks
    // for the file to be read afresh.
    auto* reread = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reread, &QShortcut::activated, this,
            [this] { model_->openTable(std::max(0, shown_), false, true); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        findBar_->show();
        find_->setFocus();
        find_->selectAll();
    });
    // Works from the text left in the find field, so it also goes on with a search after the bar
    // has been hidden.
    auto* again = new QShortcut(QKeySequence::FindNext, this);
    connect(again, &QShortcut::activated, this, [this] {
        if (!find_->text().isEmpty())
            findNext(find_->text());
    });
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(find_->text()); });
    // Escape closes the search when in it, else the window: one shortcut,
    // since two on one key would each wait for the other.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!find_->hasFocus()) {
            close();
            return;
        }
        findBar_->hide();
        findNote_.clear();
        updateFoot();
        view_->setFocus();
    });
    auto* closeKey = new QShortcut(this);
    // The platform's close keys are kept and Ctrl+W is added when they lack it. The test matters
    // because a key bound twice is ambiguous to Qt and would not close the window.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        closeKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeKey->setKeys(closeKeys);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

void TableWindow::listenToModel() {
    connect(model_, &TableModel::footChanged, this, &TableWindow::updateFoot);
    connect(model_, &TableModel::opened, this, &TableWindow::tableOpened);
    connect(model_, &TableModel::openFailed, this, &TableWindow::tableNotOpened);
    connect(model_, &TableModel::rowsArrived, this, &TableWindow::sizeColumns);
    // Sorting is off while the indicator moves, so the move itself starts no sort. Turning it on
    // again asks for sort(-1), which the model ignores because it has already set its sort column
    // to -1.
    connect(model_, &TableModel::unsorted, this, [this] {
        view_->setSortingEnabled(false);
        view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        view_->setSortingEnabled(true);
    });
    // Making the match the current cell is also what lets the next search go on from there, since
    // findNext() starts after the current cell.
    connect(model_, &TableModel::found, this, [this](int row, int column) {
        const QModelIndex found = model_->index(row, column);
        view_->setCurrentIndex(found);
        view_->scrollTo(found);
        findNote_.clear();
        updateFoot();
    });
    connect(model_, &TableModel::notFound, this, [this](const QString& why) {
        findNote_ = QString::fromStdString(
            fill(_("\u201C{1}\u201D not found"), {find_->text().toStdString()}));
        // A reason is given when the search itself failed; a search that simply found nothing ends
        // with the quoted text.
        if (!why.isEmpty())
            findNote_ += QStringLiteral(" (") + why + QLatin1Char(')');
        updateFoot();
    });
    connect(model_, &TableModel::copied, this, [this](const QString& copied, bool cut) {
        // An empty result leaves the clipboard as it was. The note is then set or cleared, so a
        // warning about an earlier copy does not outlast the next one.
        if (!copied.isEmpty())
            QApplication::clipboard()->setText(copied);
        findNote_ = cut ? text(_("Copied, cut short: a table view copies up to 16 MB, each cell "
                                 "up to 64 KiB."))
                        : QString();
        updateFoot();
    });
}

// The count settles once the first rows are on the screen: telling the
// view of a million rows before would delay them.
bool TableWindow::eventFilter(QObject* watched, QEvent* event) {
    // Paints before the first rows are in do not count. The call is queued so that it runs after
    // this paint has been handled; later paints queue it too, but the model acts on the first call
    // alone.
    if (watched == view_->viewport() && event->type() == QEvent::Paint && model_->isOpen() &&
        model_->firstRowsIn())
        QMetaObject::invokeMethod(model_, &TableModel::settleWhenIdle, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Runs after the model's reset, so the headers read below belong to the new table. Widths and
// notes from the table before are dropped here.
void TableWindow::tableOpened(int table) {
    shown_ = table;
    chooser_->setCurrentIndex(table);
    findNote_.clear();
    // The table's own order, as a new table comes.
    view_->setSortingEnabled(false);
    // The indicator is cleared while sorting is off, and the sort(-1) that follows does nothing,
    // as the model starts a new table with no sort column.
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->setSortingEnabled(true);
    // Until its rows come, each column as wide as its name.
    sized_ = false;
    userSized_.clear();
    // Keeps the widths set below from being taken for the user's, which would stop sizeColumns()
    // from fitting these columns.
    sizing_ = true;
    const QFontMetrics metrics(view_->horizontalHeader()->font());
    const int padding = 24;  // margins and the sort arrow
    // A short name still gets 48 pixels and a long one at most 320: a name 100 pixels wide gives
    // 124.
    for (int c = 0; c < model_->columnCount(); ++c) {
        const QString name = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        view_->setColumnWidth(
            c, std::clamp(metrics.horizontalAdvance(name) + padding, kNarrowest, kWidest));
    }
    sizing_ = false;
    updateFoot();
}

void TableWindow::tableNotOpened(int, const QString& why) {
    // The chooser already names the table that failed, so it is set back to the one on the screen.
    // If none has opened, there is nothing to go back to.
    if (shown_ >= 0)
        chooser_->setCurrentIndex(shown_);  // the table shown stays
    findNote_ = why;
    updateFoot();
}

// Columns as wide as the first rows that come need, each cell measured by
// its first characters only, within reason; as wider numbers come, in a
// column of any type, it widens, so that no number is ever cut.
void TableWindow::sizeColumns(int first, int count) {
    const QFontMetrics metrics(view_->font());
    // Room for the style's focus margin and one more pixel on both sides of the text, plus 6 to
    // spare.
    const int padding =
        2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 6;
    // Numbers may pass kWidest, up to the width of 40 zeros, so one long value cannot push the
    // other columns far away.
    const int numberWidest = metrics.horizontalAdvance(QString(40, QLatin1Char('0'))) + padding;
    sizing_ = true;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (userSized_.count(c))
            continue;
        // The first rows to arrive settle the text width, from 40 rows at most. Later blocks are
        // read through in full, but just for numbers that need more room.
        const int rows = sized_ ? count : std::min(count, kRowsMeasured);
        int widest = 0, widestNumber = 0;
        for (int r = first; r < first + rows; ++r) {
            // A row the view does not know of has an invalid index; data() answers it with
            // nothing, which measures as zero.
            const QString shown = model_->data(model_->index(r, c), Qt::DisplayRole).toString();
            if (shown.size() <= 40 && isNumber(shown))
                widestNumber = std::max(widestNumber, metrics.horizontalAdvance(shown));
            else if (!sized_)
                widest = std::max(widest, metrics.horizontalAdvance(shown.left(kCharsMeasured)));
        }
        const int now = view_->columnWidth(c);
        // The two limits apply in turn. With a column at 100, text of 400, a number of 350 and
        // padding of 10, the text stops at 320 and the number then raises the width to 360.
        int width = std::min(std::max(now, widest + padding), kWidest);
        width = std::max(width, std::min(widestNumber + padding, numberWidest));
        if (width != now)
            view_->setColumnWidth(c, width);
    }
    sizing_ = false;
    sized_ = true;
}

QString TableWindow::footText() const {
    return foot_->text();
}

// The whole line in the foot's tooltip, where the window is too narrow.
void TableWindow::updateFoot() {
    QString line = model_->footText();
    if (!findNote_.isEmpty())
        line += QStringLiteral(" \u00B7 ") + findNote_;
    // Error texts and the quoted search can be long; the label and its tooltip get at most 1,000
    // characters.
    line = line.left(1000);
    foot_->setText(line);
    foot_->setToolTip(line);
}

namespace {

// The rows and columns that hold a selected cell: rows as merged
// intervals, columns in order.
void spanOf(const QItemSelection& selection, std::vector<std::pair<int, int>>& rows,
            std::vector<int>& columns) {
    // A selection made in pieces has several ranges, so rows and columns are gathered with repeats
    // first and cleaned up below. The result is an outline: a row and a column in it may meet in a
    // cell that is not selected, so callers still test each cell.
    for (const QItemSelectionRange& range : selection) {
        rows.emplace_back(range.top(), range.bottom());
        for (int c = range.left(); c <= range.right(); ++c)
            columns.push_back(c);
    }
    // The merge compares a range with the last one kept, which works only when they come in order
    // of their first row.
    std::sort(rows.begin(), rows.end());
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : rows) {
        // Ranges that touch are joined as well as those that overlap: 2 to 3 and 4 to 6 become 2
        // to 6. The larger end is kept, so 3 to 4 inside 2 to 8 does not shorten it.
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    rows = std::move(merged);
}

}  // namespace

// Builds the text from rows already in the cache and gives up with an empty string at the first
// row that is not. Each row ends in a newline even when its cells are blank, so an empty result
// cannot be mistaken for selected blank cells.
QString TableWindow::selectedText() const {
    const QItemSelection selection = view_->selectionModel()->selection();
    if (selection.isEmpty())
        return {};
    std::vector<std::pair<int, int>> rows;
    std::vector<int> columns;
    spanOf(selection, rows, columns);
    QString out;
    for (const auto& [top, bottom] : rows) {
        for (int row = top; row <= bottom; ++row) {
            if (!model_->isRead(row))
                return {};
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0)
                    out += QLatin1Char('\t');
                if (selection.contains(model_->index(row, columns[i])))
                    out += flattened(model_->cellText(row, columns[i]));
            }
            out += QLatin1Char('\n');
        }
    }
    return out;
}

void TableWindow::copySelection() {
    const QItemSelection selection = view_->selectionModel()->selection();
    if (selection.isEmpty())
        return;
    // Goes to the clipboard at once when the cache holds the whole selection; otherwise the text
    // arrives later through copied().
    if (const QString now = selectedText(); !now.isEmpty()) {
        QApplication::clipboard()->setText(now);
        return;
    }
    // Rows not read yet: the worker reads them, every column of a row
    // that holds a selected cell.
    std::vector<std::pair<int, int>> rows;
    std::vector<int> columns;
    spanOf(selection, rows, columns);
    // The selection is captured by value because the function is called when the worker's rows
    // come, by which time the user may have selected something else.
    model_->copy(rows, columns, [this, selection](int row, int column) {
        return selection.contains(model_->index(row, column));
    });
}

void TableWindow::findNext(const QString& needle) {
    if (needle.isEmpty() || !model_->isOpen() || model_->columnCount() == 0)
        return;
    // The search starts one cell after the current one, or the same match would be found again. In
    // a table of 5 columns, from row 7, column 4, it starts at row 8, column 0. With no current
    // cell it starts at the first.
    const QModelIndex current = view_->currentIndex();
    int row = 0, column = 0;
    if (current.isValid()) {
        row = current.row();
        column = current.column() + 1;
        if (column >= model_->columnCount()) {
            column = 0;
            ++row;
        }
    }
    model_->find(needle, row, column);
}

}  // namespace trovix::qt
