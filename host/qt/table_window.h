// The host's read-only view of a table document: a window with a grid of
// the file's first table.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "host/qt/table_data.h"

namespace trovix::qt {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(TableData data, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TableData data_;
};

// A top-level window titled after the document; deletes itself on close.
class TableWindow : public QWidget {
    Q_OBJECT
public:
    TableWindow(TableData data, const QString& title, QWidget* parent = nullptr);
};

}  // namespace trovix::qt
