// The table view's model: the rows a worker thread has read, kept a few
// hundred blocks at a time; rows not yet read show empty until they come.
// Nothing here waits on the file.
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "host/core/grid/grid.h"
#include "host/core/grid/worker.h"

namespace trovix::qt {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBlockRows = 128;
    static constexpr std::size_t kRowsAtFirst = 1024;
    // The rows a view is told of, at most: it keeps some bytes for each.
    static constexpr int kMostRows = 5'000'000;

    // The tables of a document, none shown until openTable().
    explicit TableModel(std::unique_ptr<TableDocument> document, QObject* parent = nullptr);
    // One grid alone, shown at once (tests, the benchmark).
    explicit TableModel(std::unique_ptr<Grid> grid, QObject* parent = nullptr);
    ~TableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column -1: the table's own order. The rows take the new order once
    // it is made; until then they keep the old one.
    void sort(int column, Qt::SortOrder order) override;

    const std::vector<std::string>& tableNames() const { return worker_->tableNames(); }
    // Shows this table (the first from it on that opens, with
    // `firstThatOpens`; the file read afresh, with `again`); opened() or
    // openFailed() tells how it went.
    void openTable(int table, bool firstThatOpens = false, bool again = false);
    bool isOpen() const { return epoch_ != 0; }
    int table() const { return table_; }
    const std::vector<GridColumn>& columns() const { return columns_; }

    // A cell as far as it was read, dates in the user's locale; empty for a
    // row not read yet. isRead tells which.
    QString cellText(int row, int column) const;
    bool isRead(int row) const;
    // Some rows came, or none can: the first screen can be painted.
    bool firstRowsIn() const { return !blocks_.empty() || !failed_.empty() || count_.rows == 0; }
    // The count is final and the view has been told.
    bool counted() const { return count_.counted; }
    bool settled() const { return isOpen() && count_.counted && rows_ == viewRows(); }
    // Lets the count settle and the view hear of every row from now on;
    // the window starts it after its first paint, which a million rows
    // would delay.
    void settleWhenIdle();
    // The foot line: "1,234 rows · 2 deleted records hidden · ..."
    QString footText() const;

    // Looks for `text` from the cell (row, column) on, ignoring case, as
    // the cells show it; found() or notFound() comes. A newer search
    // replaces the one running.
    void find(const QString& text, int row, int column);
    // The text of these rows ([first, last], in order) and columns as
    // tab-separated lines, the cells `selected` leaves out empty; copied()
    // comes.
    void copy(const std::vector<std::pair<int, int>>& rows, const std::vector<int>& columns,
              std::function<bool(int row, int column)> selected);

signals:
    // The row count, a note, a read error or what the worker does changed.
    void footChanged();
    void opened(int table);
    void openFailed(int table, const QString& why);
    // Rows read arrived (the window sizes columns from the first of them).
    void rowsArrived(int first, int count);
    // A sort could not be made: the rows are in the table's own order.
    void unsorted();
    void found(int row, int column);
    void notFound(const QString& why);
    void copied(const QString& text, bool cut);

private:
    struct Block {
        std::vector<GridRow> rows;
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t>
            cuts;  // (row, column): bytes
        std::size_t bytes = 0;
        std::list<std::size_t>::iterator age;
    };
    void drain();
    void handle(GridWorker::Event& event);
    void tableOpened(GridWorker::Event& event);
    void rowsSorted(GridWorker::Event& event);
    void rowsRead(GridWorker::Event& event);
    void applyCount();
    void forget();
    void dropBlock(std::map<std::size_t, Block>::iterator block) const;
    void lookAtWorker();

    const Block* blockOf(std::size_t row) const;
    const GridRow* rowAt(int row) const;
    std::uint64_t cutAt(int row, int column) const;  // whole bytes of a cut cell, else 0
    void request(std::size_t row) const;
    int viewRows() const;

    // NOTE: first to go: the worker's thread is joined before the rest of
    // the model, which its wake calls reach.
    std::unique_ptr<GridWorker> worker_;
    std::uint64_t epoch_ = 0;  // of the rows kept; 0 before a table is open
    int table_ = -1;
    std::vector<GridColumn> columns_;
    GridWorker::Count count_;
    int rows_ = 0;                                 // the rows the view knows of
    mutable std::map<std::size_t, Block> blocks_;  // by first row
    mutable std::list<std::size_t> ages_;          // block firsts, most recently used first
    mutable std::size_t cachedBytes_ = 0;
    mutable std::map<std::size_t, std::size_t> asked_;  // reads on their way: first, rows
    mutable std::set<std::size_t> failed_;              // blocks that could not be read
    QString readError_, activity_;
    QTimer look_;  // at what the worker does, for the foot line
    bool settling_ = false, sorting_ = false;
    int sortColumn_ = -1;
    std::uint64_t findJob_ = 0, copyJob_ = 0;
    std::vector<int> copyColumns_;
    std::vector<std::pair<int, int>> copyRows_;
    std::function<bool(int, int)> copySelected_;
};

}  // namespace trovix::qt
