// The table view's model over a Grid: rows read a block at a time as the
// view asks for them, a few hundred blocks kept; values shown by their kind.
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <list>
#include <memory>
#include <unordered_map>

#include "host/core/grid/grid.h"

namespace trovix::qt {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBlockRows = 128;
    static constexpr std::size_t kRowsAtFirst = 1024;
    static constexpr int kRestMs = 500;

    explicit TableModel(std::unique_ptr<Grid> grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column -1: the table's own order.
    void sort(int column, Qt::SortOrder order) override;

    // A cell as the view shows it, in full: a memo with all its lines.
    QString cellText(int row, int column) const;
    const Grid& grid() const { return *grid_; }
    // The count is final and the view has been told.
    bool settled() const {
        return grid_->counted() && count_ == static_cast<int>(grid_->rowCount());
    }
    // Settles the count a slice per pass of the event loop from now on;
    // the window starts it after its first paint, which it would delay.
    void settleWhenIdle();
    // The foot line: "1,234 rows · 2 deleted records hidden · ..."
    QString footText() const;

signals:
    // The row count, a note or a read error changed.
    void footChanged();

private:
    struct Block {
        std::vector<GridRow> rows;
        std::size_t bytes = 0;
        std::list<int>::iterator age;
    };
    void dropBlock(std::unordered_map<int, Block>::iterator block) const;
    const GridRow* rowAt(int row) const;
    void settleCount();

    std::unique_ptr<Grid> grid_;
    mutable std::unordered_map<int, Block> blocks_;
    mutable std::list<int> ages_;  // block numbers, most recently used first
    mutable std::size_t cachedBytes_ = 0;
    mutable QString readError_;
    int count_ = 0;
    QTimer settle_;
    mutable QTimer rest_;
    bool settling_ = false;
    int sortColumn_ = -1;
};

}  // namespace trovix::qt
