// A list model over the engine's items, shared without copying, that marks
// the engine's selection; the view never selects by itself.
#pragma once

#include <QAbstractListModel>

#include "host/engine/form.h"

namespace trovix::qt {

class ItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ItemsModel(QObject* parent = nullptr);

    // Shows these items. A list that changes gets new Items from the engine,
    // so a pointer other than the one shown resets the model.
    void setItems(engine::Items items);
    const engine::Items& items() const { return items_; }

    // The engine's selection, 1-based, 0 for none.
    void setSelection(long selection);
    long selection() const { return selection_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    engine::Items items_;
    long selection_ = 0;
};

}  // namespace trovix::qt
