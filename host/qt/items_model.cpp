// The list model over the engine's items.
#include "host/qt/items_model.h"

#include <QBrush>

#include "host/qt/elide.h"
#include "host/qt/look.h"

namespace trovix::qt {

// Presents the engine's shared item vector to Qt as a flat list and colours the selected row.
// items_ is never null, as a missing list becomes an empty one, so rowCount and data use it
// unchecked. Selections count from 1 and rows from 0: selection 3 is row 2.
ItemsModel::ItemsModel(QObject* parent)
    : QAbstractListModel(parent), items_(std::make_shared<const std::vector<std::string>>()) {}

void ItemsModel::setItems(engine::Items items) {
    if (!items)
        items = std::make_shared<const std::vector<std::string>>();
    // Compares the vectors' identity, not their contents: the same vector given again causes no
    // reset, which would cost the view its state.
    if (items.get() == items_.get())
        return;
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void ItemsModel::setSelection(long selection) {
    if (selection == selection_)
        return;
    const long before = selection_;
    selection_ = selection;
    // Both the row that loses the colours and the one that gains them must be redrawn; a selection
    // outside the list, such as 0, has no row to announce.
    for (long row : {before, selection}) {
        if (row >= 1 && row <= rowCount()) {
            const QModelIndex at = index(static_cast<int>(row - 1));
            emit dataChanged(at, at, {Qt::BackgroundRole, Qt::ForegroundRole});
        }
    }
}

int ItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_->size());
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const bool selected = index.row() + 1 == selection_;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // Names are bytes; only the screen sees the lossy form, and no
            // more of a huge item than a screen shows.
            return screenText((*items_)[static_cast<std::size_t>(index.row())]);
        case Qt::BackgroundRole:
            return selected ? QVariant(QBrush(kSelection)) : QVariant();
        case Qt::ForegroundRole:
            return selected ? QVariant(QBrush(Qt::white)) : QVariant();
        default:
            return {};
    }
}

}  // namespace trovix::qt
