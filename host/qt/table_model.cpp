// The table view's model: a cache of the blocks the worker has read, asked
// for as the view paints, and the count as the worker settles it.
#include "host/qt/table_model.h"

#include <QLocale>

#include "host/core/base/translate.h"
#include "host/qt/table_cells.h"

namespace trovix::qt {

namespace {

// Blocks kept: as many as fit in this many bytes of text, at most the
// count below.
constexpr std::size_t kCacheBytes = 24u << 20;
// Full blocks hold 128 rows, so this count keeps at most 65,536 rows even where their text is
// tiny.
constexpr std::size_t kBlocksKept = 512;
// What the worker does is named at the foot once it has taken this long.
constexpr auto kBusyShown = std::chrono::milliseconds(300);

// A grid given whole, as a document of one table.
class OneGrid : public TableDocument {
public:
    explicit OneGrid(std::unique_ptr<Grid> grid) : grid_(std::move(grid)), names_{"table"} {}
    std::string kind() const override { return "table"; }
    const std::vector<std::string>& tableNames() const override { return names_; }
    Result<std::unique_ptr<Grid>> open(std::size_t) override {
        // open() gives the grid away, so a second call finds null and answers with an error. The
        // grid can therefore be opened once, and asking to read the file again fails for a table
        // made this way.
        if (!grid_)
            return Error{N_("Cannot open table"), names_[0], _("it is open already")};
        return std::move(grid_);
    }

private:
    std::unique_ptr<Grid> grid_;
    std::vector<std::string> names_;
};

QString text(const std::string& english) {
    return QString::fromStdString(english);
}

QString number(std::size_t n) {
    return QLocale().toString(static_cast<qulonglong>(n));
}

}  // namespace

// The wake call may come from the worker's thread. The queued connection carries it over to the
// model's own thread, where drain() can touch the cache and emit signals without a lock.
TableModel::TableModel(std::unique_ptr<TableDocument> document, QObject* parent)
    : QAbstractTableModel(parent) {
    worker_ = std::make_unique<GridWorker>(std::move(document), [this] {
        QMetaObject::invokeMethod(this, &TableModel::drain, Qt::QueuedConnection);
    });
    // What the worker is doing is polled five times a second instead of being sent as events,
    // which is how a job that runs long gets its name into the foot.
    look_.setInterval(200);
    connect(&look_, &QTimer::timeout, this, &TableModel::lookAtWorker);
    look_.start();
}

TableModel::TableModel(std::unique_ptr<Grid> grid, QObject* parent)
    : TableModel(std::make_unique<OneGrid>(std::move(grid)), parent) {
    openTable(0);
}

TableModel::~TableModel() {
    // Resetting the worker here joins its thread while the other members still exist, since a wake
    // call reaches back into this object.
    worker_.reset();
}

void TableModel::openTable(int table, bool firstThatOpens, bool again) {
    // A negative table number becomes 0 before the cast, which would otherwise turn it into a huge
    // index. Nothing of the shown table changes here: the Opened event replaces it later.
    worker_->open(static_cast<std::size_t>(std::max(0, table)), firstThatOpens, again);
    emit footChanged();
}

void TableModel::drain() {
    for (GridWorker::Event& event : worker_->take())
        handle(event);
}

// Answers can arrive after the rows they were meant for have been replaced. Block answers are
// therefore matched by epoch, and search and copy answers by job number; those that do not match
// are dropped.
void TableModel::handle(GridWorker::Event& e) {
    using Kind = GridWorker::Event::Kind;
    switch (e.kind) {
        case Kind::Opened:
            return tableOpened(e);
        case Kind::OpenFailed:
            // With a table already shown, that table and its foot stay as they are, and the reason
            // goes out through openFailed() alone.
            if (!isOpen())
                readError_ = QString::fromStdString(e.error->message());
            emit openFailed(static_cast<int>(e.table), QString::fromStdString(e.error->message()));
            emit footChanged();
            return;
        case Kind::Rows:
            return rowsRead(e);
        case Kind::ReadFailed:
            if (e.epoch != epoch_)
                return;
            // The read is no longer on its way, so its entry must go: request() takes rows listed
            // in asked_ as covered.
            asked_.erase(e.first);
            failed_.insert(e.first);
            sorting_ = false;
            readError_ = QString::fromStdString(e.error->reason);
            emit footChanged();
            return;
        case Kind::Dropped:
            if (e.epoch != epoch_)
                return;
            // Erasing the entry comes before dataChanged(), because the repaint leads back to
            // request(), which would skip rows still listed as asked for. The announced range ends
            // at the last row the view knows: 128 rows from 896 with 1,000 rows known gives 896 to
            // 999.
            asked_.erase(e.first);
            // Rows still on the screen are asked for again as they repaint.
            if (e.first < static_cast<std::size_t>(rows_) && columnCount() > 0)
                emit dataChanged(index(static_cast<int>(e.first), 0),
                                 index(static_cast<int>(std::min<std::size_t>(
                                           e.first + e.rows, static_cast<std::size_t>(rows_))) -
                                           1,
                                       columnCount() - 1));
            return;
        case Kind::Counted:
            count_ = std::move(e.count);
            applyCount();
            emit footChanged();
            return;
        case Kind::Sorted:
            return rowsSorted(e);
        case Kind::SortFailed:
            // With `unsorted` set, the event brings a new epoch in the table's own order.
            // sortColumn_ is put to -1 before the signal, so a listener that asks for sort(-1) in
            // reply is turned away at once.
            if (e.unsorted) {
                rowsSorted(e);
                sortColumn_ = -1;
                emit unsorted();
            }
            sorting_ = false;
            // Set after rowsSorted(), whose call to forget() clears the error text.
            readError_ = QString::fromStdString(fill(_("Not sorted: {1}"), {e.error->reason}));
            emit footChanged();
            return;
        case Kind::Found:
            // Job 0 means that no search is running. An answer to a search that find() has since
            // replaced has another number and is ignored.
            if (e.job == findJob_) {
                findJob_ = 0;
                emit found(static_cast<int>(e.row), static_cast<int>(e.column));
            }
            return;
        case Kind::NotFound:
            if (e.job == findJob_) {
                findJob_ = 0;
                emit notFound(e.error ? QString::fromStdString(e.error->reason) : QString());
            }
            return;
        case Kind::Collected: {
            if (e.job != copyJob_)
                return;
            copyJob_ = 0;
            QString out;
            std::size_t range = 0;
            int at = copyRows_.empty() ? 0 : copyRows_.front().first;
            // The collected rows come without numbers, so `at` is counted along the ranges asked
            // for. With ranges 2 to 3 and 7 to 8, the four rows are taken as 2, 3, 7 and 8: after
            // row 3, `at` is 4, past the first range, and jumps to 7.
            for (const GridRow& row : e.block.rows) {
                while (range < copyRows_.size() && at > copyRows_[range].second)
                    if (++range < copyRows_.size())
                        at = copyRows_[range].first;
                for (std::size_t i = 0; i < copyColumns_.size(); ++i) {
                    if (i > 0)
                        out += QLatin1Char('\t');
                    // A cell that is not selected, or that a short row lacks, adds no text, but
                    // its tab is already written, so later cells stay in their columns.
                    const auto c = static_cast<std::size_t>(copyColumns_[i]);
                    if (c < row.size() && copySelected_(at, copyColumns_[i]))
                        out += flattened(qt::cellText(columns_[c].kind, row[c]));
                }
                out += QLatin1Char('\n');
                ++at;
            }
            emit copied(out, e.more || !e.block.cuts.empty());
            return;
        }
    }
}

// The old blocks, the epoch, the columns and the row count change together between the two reset
// calls, so the view cannot see one table's columns with another's rows. opened() follows the
// reset, when its listeners can already ask for the new headers.
void TableModel::tableOpened(GridWorker::Event& e) {
    beginResetModel();
    forget();
    epoch_ = e.epoch;
    table_ = static_cast<int>(e.table);
    columns_ = std::move(e.columns);
    count_ = std::move(e.count);
    // A view keeps some state per row (a million rows cost it several
    // milliseconds): it hears of the rows past the first screens once it
    // has painted those.
    rows_ = viewRows();
    if (!settling_)
        rows_ = std::min(rows_, static_cast<int>(kRowsAtFirst));
    readError_.clear();
    sortColumn_ = -1;
    sorting_ = false;
    endResetModel();
    emit opened(table_);
    emit footChanged();
}

// The rows of the new order come as they are read; where SQLite sorts, the
// first read makes the order, and the foot says "Sorting" until it comes.
void TableModel::rowsSorted(GridWorker::Event& e) {
    // Stays true after a sort that worked until the first rows in the new order reach rowsRead().
    // It is false at once when the event reports a return to the table's own order.
    sorting_ = !e.unsorted;
    // A layout change may not alter the number of rows, so rows_ is left alone between these
    // signals and applyCount() adds or removes rows afterwards with signals of its own.
    emit layoutAboutToBeChanged();
    forget();
    epoch_ = e.epoch;
    count_ = std::move(e.count);
    emit layoutChanged();
    // A sort counts every row: the count is exact from here.
    applyCount();
    emit footChanged();
}

// Clears what belongs to one epoch. The blocks, their ages and the byte sum must be emptied
// together, since dropBlock() relies on their agreeing. The callers set the new epoch right after,
// which shuts out answers still on their way.
void TableModel::forget() {
    blocks_.clear();
    ages_.clear();
    cachedBytes_ = 0;
    asked_.clear();
    failed_.clear();
    readError_.clear();
}

void TableModel::rowsRead(GridWorker::Event& e) {
    // Row numbers from an older epoch mean other rows: a late block in the old order would
    // otherwise be mixed with the new one.
    if (e.epoch != epoch_)
        return;
    asked_.erase(e.first);
    if (sorting_) {
        sorting_ = false;
        emit footChanged();
    }
    GridBlock& got = e.block;
    const std::size_t read = got.rows.size();
    if (read > 0) {
        Block block;
        for (const CutCell& cut : got.cuts)
            block.cuts[{cut.row, cut.column}] = cut.bytes;
        // Counts the text and one string object for each expected cell. Where such an object takes
        // 32 bytes, 128 rows of 10 columns add 40,960 bytes to their text. This is worked out
        // before the rows are moved away.
        block.bytes = got.bytes + got.rows.size() * columns_.size() * sizeof(std::string);
        block.rows = std::move(got.rows);
        // The least recently used blocks go from the back until the new one fits. The test for an
        // empty list ends the loop when a single block is larger than the whole budget; that block
        // is still kept.
        while (!ages_.empty() &&
               (blocks_.size() >= kBlocksKept || cachedBytes_ + block.bytes > kCacheBytes))
            dropBlock(blocks_.find(ages_.back()));
        // emplace() would leave an existing entry in place, so a block with the same first row is
        // removed before its successor is counted. The lookup comes after the loop above, which
        // may have dropped that block already.
        if (auto old = blocks_.find(got.first); old != blocks_.end())
            dropBlock(old);
        cachedBytes_ += block.bytes;
        ages_.push_front(got.first);
        // Each block holds its own place in the age list, so it can be moved to the front or
        // erased without a search. List iterators stay valid while other entries come and go.
        block.age = ages_.begin();
        const int n = static_cast<int>(block.rows.size());
        blocks_.emplace(got.first, std::move(block));
        const int first = static_cast<int>(got.first);
        if (first < rows_ && columnCount() > 0)
            emit dataChanged(index(first, 0),
                             index(std::min(first + n, rows_) - 1, columnCount() - 1));
        emit rowsArrived(first, n);
    }
    // A block shorter than asked for (its bytes' worth): the rows after it
    // are asked for as they repaint.
    const auto end = std::min<std::size_t>(e.first + e.rows, static_cast<std::size_t>(rows_));
    // Asked for 128 rows from 256 and given 50, this announces rows 306 to 383, if the view knows
    // that many. An empty answer announces nothing, as the repaint would just ask for the same
    // rows again.
    if (read > 0 && got.first + read < end && columnCount() > 0)
        emit dataChanged(index(static_cast<int>(got.first + read), 0),
                         index(static_cast<int>(end) - 1, columnCount() - 1));
}

// The byte count and the age entry are reached through the block, so the map entry is erased last.
// The iterator passed in is invalid afterwards.
void TableModel::dropBlock(std::map<std::size_t, Block>::iterator block) const {
    cachedBytes_ -= block->second.bytes;
    ages_.erase(block->second.age);
    blocks_.erase(block);
}

// The cap also makes the cast to int fit, however many rows the count reports.
int TableModel::viewRows() const {
    return static_cast<int>(std::min<std::size_t>(count_.rows, kMostRows));
}

// The view hears of rows found; rows found missing leave the view once the
// count is final (a view drops rows at some cost, and rows past the end
// show empty until then).
void TableModel::applyCount() {
    if (!settling_ || !isOpen())
        return;
    // Before settling, the view keeps its first 1,024 rows at most. Growing from 1,024 to 5,000
    // then inserts rows 1,024 to 4,999. While the count is not final, a smaller number changes
    // nothing.
    const int all = viewRows();
    if (all > rows_) {
        beginInsertRows({}, rows_, all - 1);
        rows_ = all;
        endInsertRows();
    } else if (all < rows_ && count_.counted) {
        beginRemoveRows({}, all, rows_ - 1);
        rows_ = all;
        endRemoveRows();
        for (auto it = blocks_.begin(); it != blocks_.end();) {
            // Taken before the drop, which invalidates `it`. Blocks that start past the new end
            // go; one that starts before it stays whole, and rowAt() refuses its rows beyond
            // rows_.
            auto next = std::next(it);
            if (it->first >= static_cast<std::size_t>(rows_))
                dropBlock(it);
            it = next;
        }
    }
}

void TableModel::settleWhenIdle() {
    if (settling_)
        return;
    // Stays set for tables opened later, which then show their rows without the first limit.
    // Repeated calls do nothing.
    settling_ = true;
    worker_->allowCounting();
    applyCount();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Blocks do not have to touch or be full, so finding the last one that starts at or before the row
// is not enough. With 50 rows read from 0, row 60 finds that block but lies past its end. A hit
// moves the block to the front of the ages.
const TableModel::Block* TableModel::blockOf(std::size_t row) const {
    auto it = blocks_.upper_bound(row);
    if (it == blocks_.begin())
        return nullptr;
    --it;
    if (row >= it->first + it->second.rows.size())
        return nullptr;
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return &it->second;
}

// A miss sends a read and returns null at once; the cell paints empty, and dataChanged() from
// rowsRead() brings the view back. The pointer lasts as long as its block stays in the cache, so
// use it before control returns to the event loop.
const GridRow* TableModel::rowAt(int row) const {
    if (row < 0 || row >= rows_)
        return nullptr;
    const auto at = static_cast<std::size_t>(row);
    auto it = blocks_.upper_bound(at);
    if (it == blocks_.begin() || at >= std::prev(it)->first + std::prev(it)->second.rows.size()) {
        request(at);
        return nullptr;
    }
    --it;
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return &it->second.rows[at - it->first];
}

bool TableModel::isRead(int row) const {
    return row >= 0 && blockOf(static_cast<std::size_t>(row)) != nullptr;
}

// Call it after rowAt() has found the row: the block before the row is taken without checking that
// it reaches that far. Cuts are kept by row within the block, so row 130 in a block from 128 is
// looked up as 2.
std::uint64_t TableModel::cutAt(int row, int column) const {
    const auto at = static_cast<std::size_t>(row);
    auto it = blocks_.upper_bound(at);
    if (it == blocks_.begin())
        return 0;
    --it;
    const auto found = it->second.cuts.find(
        {static_cast<std::uint32_t>(at - it->first), static_cast<std::uint32_t>(column)});
    if (found == it->second.cuts.end())
        return 0;
    // A stored size of 0 means that the length is not known. It becomes UINT64_MAX because 0 from
    // this method means that the cell was not cut.
    return found->second ? found->second : UINT64_MAX;
}

// Asks for the block around `row`: from the block start at or before it,
// up to the next block read or asked for, so that each read goes on from a
// neighbour.
void TableModel::request(std::size_t row) const {
    if (row >= count_.rows)
        return;
    auto covered = [row](const auto& ranges, auto length) {
        auto it = ranges.upper_bound(row);
        if (it == ranges.begin())
            return false;
        --it;
        return row < it->first + length(it->second);
    };
    // Painting asks for every cell of a missing row, so the first cell sends the read and the
    // others stop here.
    if (covered(asked_, [](std::size_t n) { return n; }))
        return;
    // Row 300 gives the block from 256 up to 384.
    const std::size_t blockStart = row - row % kBlockRows;
    std::size_t start = blockStart, end = blockStart + kBlockRows;
    // A block start listed as failed is not asked for again until forget() empties the set, or
    // else repainting would repeat the read.
    if (failed_.count(start))
        return;
    // Narrows the range to the gap around the row. For row 300, with rows 256 to 275 read and a
    // read from 320 on its way, the start moves to 276 and the end to 320, so 44 rows are asked
    // for.
    auto limit = [&](const auto& ranges, auto length) {
        auto after = ranges.upper_bound(row);
        if (after != ranges.end())
            end = std::min(end, after->first);
        if (after != ranges.begin()) {
            --after;
            start = std::max(start, after->first + length(after->second));
        }
    };
    limit(blocks_, [](const Block& b) { return b.rows.size(); });
    limit(asked_, [](std::size_t n) { return n; });
    end = std::min(end, static_cast<std::size_t>(rows_));
    // Whatever the limits gave, the range keeps the row itself, so a read of no rows cannot be
    // sent.
    start = std::min(start, row);
    end = std::max(end, row + 1);
    // Noted under the same first row that the answer carries, by which the handlers erase it.
    asked_[start] = end - start;
    worker_->read(epoch_, start, end - start);
}

QString TableModel::cellText(int row, int column) const {
    const GridRow* r = rowAt(row);
    // A row may hold fewer cells than there are columns; the missing ones read as empty. For a row
    // not read yet, rowAt() has also asked for its block.
    if (!r || column < 0 || static_cast<std::size_t>(column) >= r->size())
        return {};
    return qt::cellText(columns_[static_cast<std::size_t>(column)].kind,
                        (*r)[static_cast<std::size_t>(column)]);
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.column()) >= columns_.size())
        return {};
    const auto column = static_cast<std::size_t>(index.column());
    const GridColumn& kind = columns_[column];
    switch (role) {
        case Qt::DisplayRole: {
            const GridRow* r = rowAt(index.row());
            if (!r || column >= r->size())
                return {};
            // rowAt() comes first here and for the tooltip, as cutAt() relies on the row being in
            // the cache.
            return cellShown(kind.kind, (*r)[column], cutAt(index.row(), index.column()) != 0);
        }
        case Qt::ToolTipRole: {
            const GridRow* r = rowAt(index.row());
            if (!r || column >= r->size())
                return {};
            return cellTip(kind.kind, (*r)[column], cutAt(index.row(), index.column()));
        }
        case Qt::TextAlignmentRole:
            if (kind.kind == CellKind::Number)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows are numbered by their place on the screen, from 1, so the numbers stay put when a sort
    // moves the records.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount())
        return {};
    const auto& column = columns_[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return headerShown(column.name);
        case Qt::ToolTipRole:
            return headerTip(column.name, column.type);
        case Qt::InitialSortOrderRole:
            return QVariant::fromValue(Qt::AscendingOrder);
        default:
            return {};
    }
}

void TableModel::sort(int column, Qt::SortOrder order) {
    if (!isOpen() || (column < 0 && sortColumn_ < 0))
        return;  // in table order already, as a view asks when sorting is turned on
    sortColumn_ = column;
    // Shows "Sorting" from the request on. The rows and the epoch stay until the Sorted event, so
    // the view can go on reading the old order meanwhile.
    sorting_ = true;
    readError_.clear();
    worker_->sort(column, order == Qt::DescendingOrder);
    emit footChanged();
}

void TableModel::find(const QString& needle, int row, int column) {
    if (findJob_)
        worker_->cancel(findJob_);
    // The kinds are copied because another table may replace columns_ while the worker is still
    // searching.
    std::vector<CellKind> kinds;
    for (const GridColumn& c : columns_)
        kinds.push_back(c.kind);
    // NOTE: runs on the worker's thread, on copies only.
    auto match = [needle, kinds](std::size_t c, const std::string& cell) {
        return c < kinds.size() && cellHolds(kinds[c], cell, needle);
    };
    findJob_ = worker_->find(epoch_, static_cast<std::size_t>(std::max(0, row)),
                             static_cast<std::size_t>(std::max(0, column)), match);
}

void TableModel::copy(const std::vector<std::pair<int, int>>& rows, const std::vector<int>& columns,
                      std::function<bool(int row, int column)> selected) {
    if (copyJob_)
        worker_->cancel(copyJob_);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const auto& [first, last] : rows)
        ranges.emplace_back(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
    // The worker collects whole rows; which columns and cells go into the text is decided when
    // they arrive, from these members. `selected` is therefore called later, on the model's
    // thread, and must own what it uses.
    copyColumns_ = columns;
    copyRows_ = rows;
    copySelected_ = std::move(selected);
    copyJob_ = worker_->collect(epoch_, std::move(ranges));
}

void TableModel::lookAtWorker() {
    const GridWorker::Activity now = worker_->activity();
    using What = GridWorker::Activity::What;
    QString activity;
    // Short jobs would make the foot flicker. A requested sort is named without this wait, as
    // sorting_ is tested first.
    const bool long_ = std::chrono::steady_clock::now() - now.since >= kBusyShown;
    if (sorting_) {
        activity = text(_("Sorting\u2026"));
    } else if (long_) {
        switch (now.what) {
            case What::Opening:
                activity = text(_("Opening the table\u2026"));
                break;
            case What::Reading:
                // Rows count from 0 inside and from 1 on the screen: 128 rows from 256 show as
                // "257 to 384".
                activity = text(fill(_("Reading rows {1} to {2}\u2026"),
                                     {number(now.first + 1).toStdString(),
                                      number(now.first + now.rows).toStdString()}));
                break;
            case What::Sorting:
                activity = text(_("Sorting\u2026"));
                break;
            case What::Finding:
                activity = text(
                    fill(_("Looking at row {1}\u2026"), {number(now.first + 1).toStdString()}));
                break;
            case What::Copying:
                activity = text(_("Copying\u2026"));
                break;
            default:
                break;
        }
    }
    // The timer fires whether or not anything changed, so the foot is told only of a new text. An
    // empty text removes the last activity.
    if (activity != activity_) {
        activity_ = activity;
        emit footChanged();
    }
}

QString TableModel::footText() const {
    const QString dot = QStringLiteral(" \u00B7 ");
    // With no table open there is no count to show, so the line is the reason the opening failed,
    // if there is one, or says that it is still going on.
    if (!isOpen()) {
        if (!readError_.isEmpty())
            return readError_;
        return text(_("Opening the table\u2026"));
    }
    QString out =
        text(fill(_n("{1} row", "{1} rows", count_.rows), {number(count_.rows).toStdString()}));
    // Replaces the plain count when the table is longer than the view may show, so the foot gives
    // both numbers.
    if (count_.rows > static_cast<std::size_t>(kMostRows))
        out = text(fill(_("{1} rows, the first {2} shown"),
                        {number(count_.rows).toStdString(), number(kMostRows).toStdString()}));
    if (!count_.counted)
        out += text(_(" (counting)"));
    if (count_.hidden > 0)
        out +=
            dot +
            text(fill(_n("{1} deleted record hidden", "{1} deleted records hidden", count_.hidden),
                      {number(count_.hidden).toStdString()}));
    for (const std::string& note : count_.notes)
        out += dot + QString::fromStdString(note);
    if (!readError_.isEmpty())
        out += dot + readError_;
    if (!activity_.isEmpty())
        out += dot + activity_;
    return out;
}

}  // namespace trovix::qt
