// The form's page on the screen: a widget for every object at its twips
// rectangle, kept up to date from the engine, and raw pointer input handed
// to the engine, which alone decides what it means.
#pragma once

#include <QEvent>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include "host/engine/form.h"
#include "host/qt/object_widget.h"

class QKeyEvent;
class QLineEdit;
class QListView;

namespace trovix::qt {

class ItemsModel;

class PageView : public QWidget {
    Q_OBJECT
public:
    // Makes the page's widgets; nothing is measured until complete().
    PageView(engine::Form& form, PictureSource pictures, QWidget* parent = nullptr);
    ~PageView() override;
    // Before the page is first shown, once the fonts are in: the typing
    // boxes are made and the lists show the form's rows as they stand.
    void complete();
    bool isComplete() const { return complete_; }

    // Brings the object's widget in line with the engine: value, visibility,
    // items and selection.
    void objectChanged(const engine::Object& object);
    // Gives the keyboard focus to the widget of the engine's focus.
    void focusChanged(const engine::Object& object);
    // Hands a key to the engine; true when it used it. `typingBox` is the
    // box the key was typed into, if any.
    bool handleKey(const QKeyEvent& event, QLineEdit* typingBox = nullptr);
    // The field's typed text was refused: selected, with the focus.
    void selectTyped(const engine::Object& field);
    // The field's whole text selected, with the focus.
    void selectText(const engine::Object& field);
    // The menu of a list's item, at the pointer or by the item; modal.
    std::optional<std::size_t> popupMenu(const engine::Object& list, long row,
                                         const std::optional<engine::Pointer>& at,
                                         const std::vector<engine::MenuLine>& lines);

    // The widget that draws an object (for a List, its QListView), or
    // nullptr.
    QWidget* widgetFor(const engine::Object& object) const;
    QListView* listView(const engine::Object& list) const;
    // The box a field that accepts typing is typed into, or nullptr.
    QLineEdit* typingBox(const engine::Object& field) const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ListParts {
        const engine::Object* list;
        QListView* view;
        ItemsModel* model;
    };
    struct TypingParts {
        engine::Object* field;
        QLineEdit* edit;
    };

    QWidget* makeList(const engine::Object& list, QWidget* parent);
    void makeTypingBox(engine::Object& field, ObjectWidget* frame);
    void refreshList(const ListParts& parts);
    void leave(const TypingParts& typing);
    bool keyFilter(QObject* watched, QKeyEvent* event);
    void focusFollows(QObject* watched);
    long pageRows() const;
    engine::Pointer pointerAt(QPointF pagePos) const;
    void forward(QEvent::Type type, QPointF pagePos, Qt::MouseButton button,
                 Qt::MouseButtons buttons);

    engine::Form& form_;
    PictureSource pictures_;
    std::map<const engine::Object*, QWidget*> widgets_;
    std::vector<ListParts> lists_;
    std::vector<TypingParts> typing_;
    bool complete_ = false;
    // A button a key pressed and released at once: shown pressed a moment.
    bool inKey_ = false;
    ObjectWidget* pressedByKey_ = nullptr;
};

}  // namespace trovix::qt
