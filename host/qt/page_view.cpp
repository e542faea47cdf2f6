// The page's widgets and the pointer input they hand to the engine.
#include "host/qt/page_view.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "host/qt/accessible.h"
#include "host/qt/busy_cursor.h"
#include "host/qt/elide.h"
#include "host/qt/item_delegate.h"
#include "host/qt/items_model.h"
#include "host/qt/key_watch.h"
#include "host/qt/look.h"
#include "host/qt/typing_box.h"

namespace trovix::qt {

namespace {

bool isMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

}  // namespace

PageView::PageView(engine::Form& form, PictureSource pictures, QWidget* parent)
    : QWidget(parent), form_(form), pictures_(std::move(pictures)) {
    installAccessibility();
    new KeyWatch(form, *this);
    const engine::Object& page = form.page();
    setFixedSize(pageRect(page).size());
    setMouseTracking(true);
    widgets_[&page] = this;
    // Tree order puts every container before what it holds.
    for (const auto& owned : form.objects()) {
        engine::Object& object = *owned;
        if (object.kind() == engine::Kind::Form || object.kind() == engine::Kind::Page)
            continue;
        auto parentAt = widgets_.find(object.container());
        if (parentAt == widgets_.end())
            continue;
        QWidget* parentWidget = parentAt->second;
        QWidget* widget = nullptr;
        if (object.kind() == engine::Kind::List) {
            widget = makeList(object, parentWidget);
        } else {
            widget = new ObjectWidget(object, pictures_, parentWidget);
        }
        const QPoint origin =
            parentWidget == this ? QPoint() : pageRect(*object.container()).topLeft();
        widget->setGeometry(pageRect(object).translated(-origin));
        widget->setVisible(object.visible());
        widgets_[&object] = widget;
    }
}

// What measures text: the typing boxes lay out theirs as they are made,
// and a list's rows are measured when it scrolls to its selection.
void PageView::complete() {
    if (complete_)
        return;
    complete_ = true;
    for (const auto& owned : form_.objects()) {
        engine::Object& object = *owned;
        if (!object.def().acceptsTyping || object.kind() == engine::Kind::List)
            continue;
        if (auto at = widgets_.find(&object); at != widgets_.end())
            makeTypingBox(object, static_cast<ObjectWidget*>(at->second));
    }
    for (const ListParts& parts : lists_)
        refreshList(parts);
}

PageView::~PageView() {
    // A typing box losing its focus while the widgets go would commit into
    // a form that may be gone already.
    for (const TypingParts& t : typing_)
        t.edit->disconnect(this);
}

QWidget* PageView::makeList(const engine::Object& list, QWidget* parent) {
    auto* view = new QListView(parent);
    auto* model = new ItemsModel(view);
    view->setModel(model);
    view->setItemDelegate(new ItemDelegate(list.def().fit, view));
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFocusPolicy(Qt::ClickFocus);
    view->setAutoFillBackground(true);
    view->viewport()->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover, false);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);  // the keys typed while it has the focus
    // A list shows its items in the font and on the background of its field.
    const engine::Object* field = list.container();
    if (field && field->def().look.font)
        view->setFont(toQFont(*field->def().look.font));
    QPalette palette = view->palette();
    const engine::Look* look = field ? &field->def().look : nullptr;
    const QColor base = look && look->background ? toQColor(*look->background) : QColor(Qt::white);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Window, base);
    palette.setColor(QPalette::Text,
                     look && look->textColour ? toQColor(*look->textColour) : QColor(Qt::black));
    view->setPalette(palette);
    if (!list.def().accessibleName.empty())
        view->setAccessibleName(QString::fromStdString(list.def().accessibleName));
    lists_.push_back(ListParts{&list, view, model});
    return view;
}

void PageView::makeTypingBox(engine::Object& field, ObjectWidget* frame) {
    // A line edit lays out its text once as it is made, in the application's
    // font, before it takes the font of its own: made while that is the
    // field's font, it loads no font the page does not show (the first
    // costs a font file and a font configuration match before the first
    // paint). The toolkit counts the application's font as the program's
    // own from then on, so a desktop font changed while Trovix runs
    // reaches its menus and dialogs at the next start.
    TypingBox* edit = nullptr;
    {
        const QFont applicationFont = QGuiApplication::font();
        QGuiApplication::setFont(frame->font());
        edit = new TypingBox(field.def().fit, frame);
        QGuiApplication::setFont(applicationFont);
    }
    edit->setFrame(false);
    edit->setFont(frame->font());
    edit->setGeometry(frame->inside());
    QPalette palette = edit->palette();
    const engine::Look& look = field.def().look;
    palette.setColor(QPalette::Base,
                     look.background ? toQColor(*look.background) : QColor(Qt::transparent));
    palette.setColor(QPalette::Text,
                     look.textColour ? toQColor(*look.textColour) : QColor(Qt::black));
    edit->setPalette(palette);
    edit->setText(screenText(field.value()));
    if (!field.def().accessibleName.empty())
        edit->setAccessibleName(QString::fromStdString(field.def().accessibleName));
    edit->setMouseTracking(true);
    edit->installEventFilter(this);
    // The engine knows what is typed and not yet committed. Enter or
    // leaving the box commits it (a command field keeps it on leaving); the
    // engine delivers newValue when it differs.
    connect(edit, &QLineEdit::textEdited, this, [this, f = &field](const QString& text) {
        form_.typing(*f, text.toUtf8().toStdString());
    });
    connect(edit, &QLineEdit::editingFinished, this,
            [this, typing = TypingParts{&field, edit}] { leave(typing); });
    typing_.push_back(TypingParts{&field, edit});
}

// A new pattern rebuilds the file list, which may take long. A box the user
// has not edited holds what the field shows, maybe shortened: nothing to commit.
void PageView::leave(const TypingParts& typing) {
    if (!typing.edit->isModified())
        return;
    BusyCursor busy;
    form_.leaveTyped(*typing.field, typing.edit->text().toUtf8().toStdString());
}

void PageView::selectTyped(const engine::Object& field) {
    if (QLineEdit* edit = typingBox(field)) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}

void PageView::selectText(const engine::Object& field) {
    selectTyped(field);
}

void PageView::refreshList(const ListParts& parts) {
    const engine::ListState& state = parts.list->list();
    const bool newItems = parts.model->items().get() != state.itemsShown().get();
    const bool newSelection = parts.model->selection() != state.selection();
    parts.model->setItems(state.itemsShown());
    parts.model->setSelection(state.selection());
    if (!newItems && !newSelection)
        return;
    if (state.selection() >= 1)
        parts.view->scrollTo(parts.model->index(static_cast<int>(state.selection() - 1)));
    else if (newItems)
        parts.view->scrollToTop();
}

void PageView::objectChanged(const engine::Object& object) {
    // An incomplete page reads the lists whole when it is completed.
    for (const ListParts& parts : lists_) {
        if (complete_ && parts.list == &object)
            refreshList(parts);
    }
    for (const TypingParts& t : typing_) {
        if (t.field != &object)
            continue;
        const QString text = screenText(t.field->typedText().value_or(t.field->value()));
        if (t.edit->text() != text)
            t.edit->setText(text);
        // Typed text, also put back, is the user's to commit.
        t.edit->setModified(t.field->typedText().has_value());
    }
    if (QWidget* widget = widgetFor(object); widget && widget != this) {
        widget->setVisible(object.visible());
        widget->update();
        if (object.kind() == engine::Kind::Button) {
            auto* button = static_cast<ObjectWidget*>(widget);
            button->setPressed(object.pressed());
            if (inKey_ && object.pressed())
                pressedByKey_ = button;
        }
    }
}

namespace {

// The lines into `menu`; each action that can be chosen is added to
// `choosable` in the order the engine counts them.
void fillMenu(QMenu& menu, const std::vector<engine::MenuLine>& lines,
              std::vector<QAction*>& choosable) {
    for (const engine::MenuLine& line : lines) {
        if (line.separator()) {
            menu.addSeparator();
            continue;
        }
        // A tab puts the key in the menu's column of shortcuts, where it
        // is only shown: the key itself reaches the engine as every key does.
        // A name's '&' is a character, not the mark of a mnemonic.
        QString text = screenText(line.label).replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (!line.shortcut.empty())
            text += QLatin1Char('\t') + QString::fromUtf8(line.shortcut);
        if (!line.submenu.empty()) {
            QMenu* sub = menu.addMenu(text);
            sub->setEnabled(line.enabled);
            fillMenu(*sub, line.submenu, choosable);
            continue;
        }
        QAction* action = menu.addAction(text);
        action->setEnabled(line.enabled);
        choosable.push_back(action);
    }
}

}  // namespace

std::optional<std::size_t> PageView::popupMenu(const engine::Object& list, long row,
                                               const std::optional<engine::Pointer>& at,
                                               const std::vector<engine::MenuLine>& lines) {
    QListView* view = listView(list);
    if (!view)
        return std::nullopt;
    QPoint where;
    if (at) {
        where = mapToGlobal(QPoint(static_cast<int>(at->x / kTwipsPerPixel),
                                   static_cast<int>(at->y / kTwipsPerPixel)));
    } else {
        // Opened by key: at the item, or at the list's corner when scrolled away.
        const QRect item = view->visualRect(view->model()->index(static_cast<int>(row - 1), 0));
        const QPoint corner = view->viewport()->rect().intersects(item)
                                  ? item.bottomLeft()
                                  : view->viewport()->rect().topLeft();
        where = view->viewport()->mapToGlobal(corner);
    }
    QMenu menu(this);
    std::vector<QAction*> actions;
    fillMenu(menu, lines, actions);
    BusyCursor::Pause notBusy;  // the user has to choose now
    auto* delegate = qobject_cast<ItemDelegate*>(view->itemDelegate());
    if (delegate) {
        delegate->setMenuRow(static_cast<int>(row - 1));
        view->viewport()->update();
    }
    QAction* chosen = menu.exec(where);
    if (delegate) {
        delegate->setMenuRow(-1);
        view->viewport()->update();
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions[i] == chosen)
            return i;
    }
    return std::nullopt;
}

QWidget* PageView::widgetFor(const engine::Object& object) const {
    auto it = widgets_.find(&object);
    return it == widgets_.end() ? nullptr : it->second;
}

QListView* PageView::listView(const engine::Object& list) const {
    for (const ListParts& parts : lists_) {
        if (parts.list == &list)
            return parts.view;
    }
    return nullptr;
}

QLineEdit* PageView::typingBox(const engine::Object& field) const {
    for (const TypingParts& t : typing_) {
        if (t.field == &field)
            return t.edit;
    }
    return nullptr;
}

void PageView::paintEvent(QPaintEvent*) {
    const engine::Look& look = form_.page().def().look;
    QPainter p(this);
    p.fillRect(rect(), look.background ? toQColor(*look.background) : kLightGrey);
}

// Twips of the page, and the list item under the pointer: only the view
// knows how far each list is scrolled.
engine::Pointer PageView::pointerAt(QPointF pagePos) const {
    engine::Pointer p;
    p.x = static_cast<int>(std::lround(pagePos.x() * kTwipsPerPixel));
    p.y = static_cast<int>(std::lround(pagePos.y() * kTwipsPerPixel));
    for (const ListParts& parts : lists_) {
        QWidget* viewport = parts.view->viewport();
        if (!viewport->isVisibleTo(this))
            continue;
        const QPoint local = viewport->mapFrom(this, pagePos).toPoint();
        if (!viewport->rect().contains(local))
            continue;
        const QModelIndex index = parts.view->indexAt(local);
        if (index.isValid())
            p.row = index.row() + 1;
        break;
    }
    return p;
}

void PageView::forward(QEvent::Type type, QPointF pagePos, Qt::MouseButton button,
                       Qt::MouseButtons buttons) {
    const engine::Pointer p = pointerAt(pagePos);
    switch (type) {
        case QEvent::MouseMove:
            form_.pointerMove(p, buttons.testFlag(Qt::LeftButton));
            break;
        case QEvent::MouseButtonPress:
            if (button == Qt::LeftButton)
                form_.pointerPress(p);
            else if (button == Qt::RightButton)
                form_.pointerMenu(p);
            break;
        case QEvent::MouseButtonDblClick:
            if (button == Qt::LeftButton) {
                BusyCursor busy;
                form_.pointerDoubleClick(p);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (button == Qt::LeftButton)
                form_.pointerRelease(p);
            break;
        default:
            break;
    }
}

void PageView::mousePressEvent(QMouseEvent* e) {
    forward(e->type(), e->position(), e->button(), e->buttons());
}

void PageView::mouseReleaseEvent(QMouseEvent* e) {
    forward(e->type(), e->position(), e->button(), e->buttons());
}

void PageView::mouseDoubleClickEvent(QMouseEvent* e) {
    forward(e->type(), e->position(), e->button(), e->buttons());
}

void PageView::mouseMoveEvent(QMouseEvent* e) {
    forward(e->type(), e->position(), e->button(), e->buttons());
}

void PageView::leaveEvent(QEvent*) {
    form_.pointerLeave(QGuiApplication::mouseButtons().testFlag(Qt::LeftButton));
}

// Input on a list's viewport or a typing box reaches the engine as if it
// had fallen on the page. A list's own handling is eaten: the selection is
// the engine's. A typing box keeps its own, for the caret and selecting text.
bool PageView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        return keyFilter(watched, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusIn)
        focusFollows(watched);
    if (!isMouseEvent(event->type()))
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    QListView* list = nullptr;
    for (const ListParts& parts : lists_) {
        if (parts.view->viewport() == widget)
            list = parts.view;
    }
    if (list && event->type() == QEvent::MouseButtonPress)
        list->setFocus(Qt::MouseFocusReason);
    forward(event->type(), widget->mapTo(this, mouse->position()), mouse->button(),
            mouse->buttons());
    return list != nullptr;
}

}  // namespace trovix::qt
