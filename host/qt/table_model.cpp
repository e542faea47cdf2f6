// The table view's model: a block cache over the grid, and the count
// settled in slices while the window is idle.
#include "host/qt/table_model.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLocale>

#include "host/core/base/translate.h"
#include "host/qt/busy_cursor.h"

namespace trovix::qt {

namespace {

// Blocks kept: as many as fit in this many bytes of text (memos can be
// long), at most the count below.
constexpr std::size_t kCacheBytes = 32u << 20;
constexpr std::size_t kBlocksKept = 256;

std::size_t bytesOf(const std::vector<GridRow>& rows) {
    std::size_t bytes = 0;
    for (const GridRow& row : rows)
        for (const std::string& cell : row)
            bytes += sizeof(std::string) + (cell.size() > 15 ? cell.size() : 0);
    return bytes;
}

QString firstLine(const QString& text) {
    const auto end = text.indexOf(QLatin1Char('\n'));
    if (end < 0)
        return text;
    QString line = text.left(end);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line + QStringLiteral(" \u2026");
}

}  // namespace

TableModel::TableModel(std::unique_ptr<Grid> grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(std::move(grid)) {
    // A view keeps some state per row (a million rows cost it several
    // milliseconds): it hears of the rows past the first screens once it
    // has painted those.
    count_ = static_cast<int>(std::min<std::size_t>(grid_->rowCount(), kRowsAtFirst));
    settle_.setInterval(0);
    connect(&settle_, &QTimer::timeout, this, &TableModel::settleCount);
    // A pause in reading frees the file for the programs that write it.
    rest_.setSingleShot(true);
    rest_.setInterval(kRestMs);
    connect(&rest_, &QTimer::timeout, this, [this] { grid_->rest(); });
}

void TableModel::settleWhenIdle() {
    settling_ = true;
    if (!settled())
        settle_.start();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_->columns().size());
}

const GridRow* TableModel::rowAt(int row) const {
    if (row < 0 || row >= count_)
        return nullptr;
    const int number = row / kBlockRows;
    auto found = blocks_.find(number);
    if (found == blocks_.end()) {
        auto read = grid_->rows(static_cast<std::size_t>(number) * kBlockRows, kBlockRows);
        Block block;
        if (read) {
            block.rows = std::move(read).value();
        } else {
            const QString error = QString::fromStdString(read.error().message());
            if (error != readError_) {
                readError_ = error;
                QMetaObject::invokeMethod(const_cast<TableModel*>(this), &TableModel::footChanged,
                                          Qt::QueuedConnection);
            }
        }
        rest_.start();
        block.bytes = bytesOf(block.rows);
        while (!ages_.empty() &&
               (blocks_.size() >= kBlocksKept || cachedBytes_ + block.bytes > kCacheBytes))
            dropBlock(blocks_.find(ages_.back()));
        cachedBytes_ += block.bytes;
        // Reading may have found deleted records: the view hears of them
        // from the settling pass, never in the middle of its own call.
        if (static_cast<int>(grid_->rowCount()) < count_ && !settle_.isActive() && settling_)
            const_cast<QTimer&>(settle_).start();
        ages_.push_front(number);
        block.age = ages_.begin();
        found = blocks_.emplace(number, std::move(block)).first;
    } else {
        ages_.splice(ages_.begin(), ages_, found->second.age);
    }
    const auto at = static_cast<std::size_t>(row % kBlockRows);
    return at < found->second.rows.size() ? &found->second.rows[at] : nullptr;
}

void TableModel::dropBlock(std::unordered_map<int, Block>::iterator block) const {
    cachedBytes_ -= block->second.bytes;
    ages_.erase(block->second.age);
    blocks_.erase(block);
}

QString TableModel::cellText(int row, int column) const {
    const GridRow* r = rowAt(row);
    if (!r || column < 0 || static_cast<std::size_t>(column) >= r->size())
        return {};
    const QString text = QString::fromStdString((*r)[static_cast<std::size_t>(column)]);
    if (grid_->columns()[static_cast<std::size_t>(column)].kind == CellKind::Date) {
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        if (date.isValid() && (text.size() == 10))
            return QLocale().toString(date, QLocale::ShortFormat);
    }
    return text;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto& column = grid_->columns()[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole: {
            const QString text = cellText(index.row(), index.column());
            return column.kind == CellKind::Memo ? firstLine(text) : text;
        }
        case Qt::ToolTipRole:
            if (column.kind == CellKind::Memo) {
                const QString text = cellText(index.row(), index.column());
                if (!text.isEmpty())
                    return text.left(4000);
            }
            return {};
        case Qt::TextAlignmentRole:
            if (column.kind == CellKind::Number)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount())
        return {};
    const auto& column = grid_->columns()[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(column.name);
        case Qt::ToolTipRole:
            return QString::fromStdString(column.type);
        case Qt::InitialSortOrderRole:
            return QVariant::fromValue(Qt::AscendingOrder);
        default:
            return {};
    }
}

void TableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 && sortColumn_ < 0)
        return;  // in table order already, as a view asks when sorting is turned on
    sortColumn_ = column;
    BusyCursor busy;
    emit layoutAboutToBeChanged();
    Status sorted = grid_->sortBy(column, order == Qt::DescendingOrder);
    blocks_.clear();
    ages_.clear();
    cachedBytes_ = 0;
    readError_ = sorted ? QString() : QString::fromStdString(sorted.error().message());
    const int before = count_, now = static_cast<int>(grid_->rowCount());
    emit layoutChanged();
    // A sort counts every row: the count is exact from here.
    if (now < before) {
        beginRemoveRows({}, now, before - 1);
        count_ = now;
        endRemoveRows();
    } else if (now > before) {
        beginInsertRows({}, before, now - 1);
        count_ = now;
        endInsertRows();
    }
    if (settled())
        settle_.stop();
    emit footChanged();
}

// A slice of counting per pass of the event loop; rows found deleted go at
// the end, where no row has been shown yet.
void TableModel::settleCount() {
    if (const int all = static_cast<int>(grid_->rowCount()); all > count_) {
        beginInsertRows({}, count_, all - 1);
        count_ = all;
        endInsertRows();
        return;  // counting goes on at the next pass
    }
    // Slices of a few milliseconds keep the window responsive. Rows found
    // missing leave the view once the count is final: a view drops rows
    // at some cost, and rows past the end show empty until then.
    QElapsedTimer slice;
    slice.start();
    while (!grid_->counted() && slice.elapsed() < 5)
        grid_->countMore();
    if (!grid_->counted())
        return;
    // A view told of a removal may read rows, which may find more.
    for (int now = static_cast<int>(grid_->rowCount()); now < count_;
         now = static_cast<int>(grid_->rowCount())) {
        beginRemoveRows({}, now, count_ - 1);
        count_ = now;
        endRemoveRows();
        for (auto it = blocks_.begin(); it != blocks_.end();) {
            auto next = std::next(it);
            if (it->first * kBlockRows >= count_)
                dropBlock(it);
            it = next;
        }
    }
    if (settled()) {
        settle_.stop();
        emit footChanged();
    }
}

QString TableModel::footText() const {
    const QLocale locale;
    const auto rows = static_cast<qulonglong>(grid_->rowCount());
    auto counted = [&locale](const char* text, qulonglong n) {
        return QString::fromStdString(fill(text, {locale.toString(n).toStdString()}));
    };
    QString text = counted(_n("{1} row", "{1} rows", rows), rows);
    if (!grid_->counted())
        text += QString::fromUtf8(_(" (counting)"));
    if (const auto hidden = static_cast<qulonglong>(grid_->hiddenCount()); hidden > 0)
        text +=
            QStringLiteral(" \u00B7 ") +
            counted(_n("{1} deleted record hidden", "{1} deleted records hidden", hidden), hidden);
    for (const std::string& note : grid_->notes())
        text += QStringLiteral(" \u00B7 ") + QString::fromStdString(note);
    if (!readError_.isEmpty())
        text += QStringLiteral(" \u00B7 ") + readError_;
    return text;
}

}  // namespace trovix::qt
