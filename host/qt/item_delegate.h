// How a list's items are drawn: the engine's selection from the model, a
// dotted focus mark on the selected item of the list that has the focus, a
// frame on the item whose menu is open,
// and names too long for the list shortened in the middle, whole in a
// tooltip.
#pragma once

#include <QStyledItemDelegate>

#include "host/engine/formdef.h"

namespace trovix::qt {

class ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ItemDelegate(engine::TextFit fit, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The item whose menu is open (0-based; -1: none) is framed, so that the
    // menu shows which item it is for; the selection stays as it is.
    void setMenuRow(int row) { menuRow_ = row; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString fitted(const QStyleOptionViewItem& option, const QString& text) const;
    engine::TextFit fit_;
    int menuRow_ = -1;
};

}  // namespace trovix::qt
