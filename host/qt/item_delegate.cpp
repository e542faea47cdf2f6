// Drawing list items and the keyboard focus mark.
#include "host/qt/item_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "host/qt/elide.h"
#include "host/qt/items_model.h"

namespace trovix::qt {

ItemDelegate::ItemDelegate(engine::TextFit fit, QObject* parent)
    : QStyledItemDelegate(parent), fit_(std::move(fit)) {}

// The room Qt leaves for the text: the item less its text margins.
QString ItemDelegate::fitted(const QStyleOptionViewItem& option, const QString& text) const {
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : nullptr;
    const int margin =
        (style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) : 0) + 1;
    const int width = option.rect.width() - 2 * margin - 1;
    return width > 0 ? fitText(text, fit_, option.fontMetrics, width) : text;
}

// The engine's selection is drawn by the model; Qt's own focus and hover
// marks would show a second, different "current" item.
void ItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    // Shortened by what the item is, never cut at its end.
    option->textElideMode = Qt::ElideNone;
    option->text = fitted(*option, option->text);
}

// A shortened item shows whole in its tooltip.
bool ItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString whole = index.data(Qt::DisplayRole).toString();
    QStyleOptionViewItem opt = option;
    opt.fontMetrics = QFontMetrics(view->font());
    if (fitted(opt, whole) == whole) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), whole, view->viewport(), option.rect);
    return true;
}

// The keys act on the selected item, so that is where the mark goes; in a
// list with nothing selected yet, on the first item, where Down will go.
void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const auto* model = qobject_cast<const ItemsModel*>(index.model());
    if (index.row() == menuRow_) {
        painter->save();
        painter->setPen(QPen(option.state & QStyle::State_Selected ? Qt::white : Qt::black, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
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
