// The window "Trovix": the form's page above the host's status line. It is
// the engine's front end: message boxes, the status line, the form's
// return value and close, and the documents the form asks the host to open.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "host/engine/form.h"
#include "host/engine/status_line.h"
#include "host/qt/object_widget.h"

namespace trovix {
class Host;
}

class QLabel;

namespace trovix::qt {

class PageView;
class StatusLabel;

class FormWindow : public QWidget, public engine::FrontEnd {
    Q_OBJECT
public:
    // The host's reports go to this window's status line while it lives.
    FormWindow(Host& host, PictureSource pictures, QWidget* parent = nullptr);
    ~FormWindow() override;

    // Makes the page of the engine's form; call once, before its open. The
    // page is completed (its typing boxes, its lists' rows) as the window
    // is first shown, from the form as it stands then.
    void showForm(engine::Form& form);
    PageView* page() const { return page_; }
    void setVisible(bool visible) override;

    // The status line keeps a line until the next one replaces it.
    void showStatus(const std::string& line);
    QString statusText() const;
    QLabel* statusLabel() const;

    // What formReturn does; unset, the value goes to the status line.
    std::function<void(const std::string& value)> onFormReturn;
    // Called once when the form closes itself or the user closes the window.
    std::function<void()> onClosed;

    void msgInfo(const std::string& title, const std::string& text) override;
    void statusLine(const std::string& text) override;
    void formReturn(const std::string& value) override;
    void closeForm() override;
    void openDocument(Document kind, const std::string& dosPath) override;
    void objectChanged(const engine::Object& object) override;
    void focusChanged(const engine::Object& object) override;
    void selectTyped(const engine::Object& field) override;
    std::optional<std::size_t> popupMenu(const engine::Object& list, long row,
                                         const std::optional<engine::Pointer>& at,
                                         const std::vector<engine::MenuLine>& lines) override;
    bool askText(const std::string& title, const std::string& prompt, const std::string& initial,
                 const Acceptor& accept) override;
    void selectText(const engine::Object& field) override;
    void copyText(const std::string& text) override;
    void statusDetail(const std::string& text) override;
    void withdrawStatus(const std::string& text) override;
    // What decides whether a detail may replace the line; tests set its clock.
    engine::StatusLine& statusRule() { return line_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void closed();
    void completePage();
    // Before a table held by another program is waited for: the window is
    // on the screen and drawn, whatever the form's method has done so far.
    void drawBeforeWaiting();

    Host& host_;
    PictureSource pictures_;
    PageView* page_ = nullptr;
    StatusLabel* status_ = nullptr;
    engine::StatusLine line_;
    bool closed_ = false;
};

}  // namespace trovix::qt
