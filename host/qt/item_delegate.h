// How a list's items are drawn: the engine's selection from the model, and
// a dotted focus mark on the selected item of the list that has the focus.
#pragma once

#include <QStyledItemDelegate>

namespace trovix::qt {

class ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace trovix::qt
