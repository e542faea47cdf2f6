// The window "Trovix": the form's page above the host's status line. It is
// the engine's front end: message boxes, the status line, the form's
// return value and close, and the documents the form asks the host to open.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

#include "host/engine/form.h"
#include "host/qt/object_widget.h"

namespace trovix {
class Host;
}

namespace trovix::qt {

class PageView;

class FormWindow : public QMainWindow, public engine::FrontEnd {
    Q_OBJECT
public:
    FormWindow(Host& host, PictureSource pictures, QWidget* parent = nullptr);
    ~FormWindow() override;

    // Builds the page from the engine's form; call once, before its open.
    void showForm(engine::Form& form);
    PageView* page() const { return page_; }

    void showStatus(const std::string& line);
    QString statusText() const;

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closed();

    Host& host_;
    PictureSource pictures_;
    PageView* page_ = nullptr;
    bool closed_ = false;
};

}  // namespace trovix::qt
