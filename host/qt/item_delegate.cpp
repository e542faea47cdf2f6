// Drawing list items and the keyboard focus mark.
#include "host/qt/item_delegate.h"

#include <QAbstractItemView>
#include <QPainter>

#include "host/qt/items_model.h"

namespace trovix::qt {

// The engine's selection is drawn by the model; Qt's own focus and hover
// marks would show a second, different "current" item.
void ItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
}

// The keys act on the selected item, so that is where the mark goes; in a
// list with nothing selected yet, on the first item, where Down will go.
void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const auto* model = qobject_cast<const ItemsModel*>(index.model());
    if (!view || !model || !view->hasFocus())
        return;
    const long marked = model->selection() > 0 ? model->selection() : 1;
    if (index.row() != marked - 1)
        return;
    painter->save();
    const bool selected = model->selection() == marked;
    painter->setPen(QPen(selected ? Qt::white : Qt::black, 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

}  // namespace trovix::qt
