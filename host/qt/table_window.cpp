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
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "host/core/base/translate.h"
#include "host/qt/busy_cursor.h"
#include "host/qt/table_model.h"

namespace trovix::qt {

namespace {

constexpr int kRowsMeasured = 40;

// Values keep to one cell of tab-separated text.
QString flattened(QString text) {
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

}  // namespace

Result<TableWindow*> TableWindow::open(std::unique_ptr<TableDocument> document,
                                       const QString& dosPath, QWidget* parent,
                                       std::optional<int> table) {
    auto* window = new TableWindow(std::move(document), dosPath, parent);
    Status first = Error{N_("Cannot open table"), dosPath.toStdString(), _("it holds no table")};
    const int tables = static_cast<int>(window->document_->tableNames().size());
    for (int i = table.value_or(0); i < (table ? *table + 1 : tables); ++i) {
        first = window->showTable(i);
        if (first) {
            window->chooser_->setCurrentIndex(i);
            break;
        }
    }
    if (!first) {
        delete window;
        return first.error();
    }
    return window;
}

TableWindow::TableWindow(std::unique_ptr<TableDocument> document, const QString& dosPath,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), document_(std::move(document)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(dosPath + QStringLiteral(" - Trovix"));

    chooser_ = new QComboBox;
    for (const std::string& name : document_->tableNames())
        chooser_->addItem(QString::fromStdString(name));
    chooser_->setAccessibleName(QString::fromUtf8(_("Table")));

    view_ = new QTableView(this);
    view_->setAccessibleName(QString::fromUtf8(_("Rows")));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setWordWrap(false);
    // Rows of one height need no measuring: a million rows scroll at once.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setSectionsClickable(true);

    findBar_ = new QWidget(this);
    auto* findLabel = new QLabel(QString::fromUtf8(_("Find:")), findBar_);
    find_ = new QLineEdit(findBar_);
    find_->setAccessibleName(QString::fromUtf8(_("Find")));
    findLabel->setBuddy(find_);
    auto* findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(4, 2, 4, 2);
    findLayout->addWidget(findLabel);
    findLayout->addWidget(find_, 1);
    findBar_->hide();

    foot_ = new QLabel(this);
    foot_->setAccessibleName(QString::fromUtf8(_("Row count")));
    foot_->setContentsMargins(4, 2, 4, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* chooserRow = new QWidget(this);
    auto* chooserLabel = new QLabel(QString::fromUtf8(_("Table:")), chooserRow);
    chooserLabel->setBuddy(chooser_);
    auto* chooserLayout = new QHBoxLayout(chooserRow);
    chooserLayout->setContentsMargins(4, 2, 4, 2);
    chooserLayout->addWidget(chooserLabel);
    chooserLayout->addWidget(chooser_, 1);
    chooserRow->setVisible(document_->tableNames().size() > 1);
    layout->addWidget(chooserRow);
    layout->addWidget(view_, 1);
    layout->addWidget(findBar_);
    layout->addWidget(foot_);

    connect(chooser_, &QComboBox::activated, this, [this](int table) {
        if (table == shown_)
            return;
        if (Status s = showTable(table); !s) {
            chooser_->setCurrentIndex(shown_);  // the table shown stays
            findNote_ = QString::fromStdString(s.error().message());
            updateFoot();
        }
    });
    auto* copy = new QShortcut(QKeySequence::Copy, view_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &TableWindow::copySelection);
    auto* reread = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reread, &QShortcut::activated, this, [this] {
        const int table = shown_;
        shown_ = -1;
        if (Status s = showTable(table); !s) {
            shown_ = table;
            findNote_ = QString::fromStdString(s.error().message());
            updateFoot();
        }
    });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        findBar_->show();
        find_->setFocus();
        find_->selectAll();
    });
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
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        closeKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeKey->setKeys(closeKeys);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    view_->viewport()->installEventFilter(this);
    resize(640, 400);
}

// The count settles once the first rows are on the screen.
bool TableWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Paint && model_)
        QMetaObject::invokeMethod(model_, &TableModel::settleWhenIdle, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

Status TableWindow::showTable(int table) {
    auto grid = document_->open(static_cast<std::size_t>(table));
    if (!grid)
        return grid.error();
    auto* model = new TableModel(std::move(grid).value(), view_);
    view_->setSortingEnabled(false);
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    QAbstractItemModel* old = view_->model();
    view_->setModel(model);
    delete old;
    model_ = model;
    shown_ = table;
    if (view_->viewport()->isVisible())
        model_->settleWhenIdle();
    view_->setSortingEnabled(true);  // a click on a header sorts, and selects no column
    // Columns as wide as the rows of a first screen need, within reason.
    view_->horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);
    view_->resizeColumnsToContents();
    for (int c = 0; c < model_->columnCount(); ++c)
        view_->setColumnWidth(c, std::min(view_->columnWidth(c), 320));
    connect(model_, &TableModel::footChanged, this, &TableWindow::updateFoot);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TableWindow::updateFoot);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TableWindow::updateFoot);
    findNote_.clear();
    updateFoot();
    return {};
}

QString TableWindow::footText() const {
    return foot_->text();
}

void TableWindow::updateFoot() {
    if (!model_)
        return;
    QString text = model_->footText();
    if (!findNote_.isEmpty())
        text += QStringLiteral(" \u00B7 ") + findNote_;
    foot_->setText(text);
}

QString TableWindow::selectedText() const {
    const QItemSelection selection = view_->selectionModel()->selection();
    if (selection.isEmpty())
        return {};
    // Rows and columns that hold a selected cell, as merged intervals.
    std::vector<std::pair<int, int>> rows;
    std::vector<int> columns;
    for (const QItemSelectionRange& range : selection) {
        rows.emplace_back(range.top(), range.bottom());
        for (int c = range.left(); c <= range.right(); ++c)
            columns.push_back(c);
    }
    std::sort(rows.begin(), rows.end());
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : rows) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    QString text;
    for (const auto& [top, bottom] : merged) {
        for (int row = top; row <= bottom; ++row) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0)
                    text += QLatin1Char('\t');
                bool selected = false;
                for (const QItemSelectionRange& range : selection)
                    selected =
                        selected || (range.top() <= row && row <= range.bottom() &&
                                     range.left() <= columns[i] && columns[i] <= range.right());
                if (selected)
                    text += flattened(model_->cellText(row, columns[i]));
            }
            text += QLatin1Char('\n');
        }
    }
    return text;
}

void TableWindow::copySelection() const {
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

bool TableWindow::findNext(const QString& text) {
    if (!model_ || text.isEmpty())
        return false;
    BusyCursor busy;
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    const QModelIndex current = view_->currentIndex();
    const long long cells = static_cast<long long>(rows) * columns;
    long long start = current.isValid()
                          ? static_cast<long long>(current.row()) * columns + current.column() + 1
                          : 0;
    for (long long n = 0; n < cells; ++n) {
        const long long at = (start + n) % cells;
        const int row = static_cast<int>(at / columns), column = static_cast<int>(at % columns);
        if (model_->cellText(row, column).contains(text, Qt::CaseInsensitive)) {
            const QModelIndex found = model_->index(row, column);
            view_->setCurrentIndex(found);
            view_->scrollTo(found);
            findNote_.clear();
            updateFoot();
            return true;
        }
    }
    findNote_ = QString::fromStdString(fill(_("\u201C{1}\u201D not found"), {text.toStdString()}));
    updateFoot();
    return false;
}

}  // namespace trovix::qt
