// The window "Trovix" and the front end services it gives the engine.
#include "host/qt/form_window.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>

#include "host/core/system/host.h"
#include "host/core/tables/wait.h"
#include "host/qt/ask_text_dialog.h"
#include "host/qt/busy_cursor.h"
#include "host/qt/drawing_threads.h"
#include "host/qt/elide.h"
#include "host/qt/look.h"
#include "host/qt/page_view.h"

namespace trovix::qt {

// The status line as part of the form: framed like its fields, sunken by
// one pixel, the text clear of the frame. A line too long for it is
// shortened in the middle, so that both what failed and why show, and
// the tooltip holds it whole.
class StatusLabel : public QLabel {
public:
    explicit StatusLabel(QWidget* parent) : QLabel(parent) { setContentsMargins(4, 3, 4, 3); }

    void setLine(const QString& line) {
        line_ = line;
        setToolTip(line);
        setAccessibleName(line);
        fit();
    }
    const QString& line() const { return line_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        QPainter painter(this);
        qt::drawFrame(painter, rect(), engine::Frame::Field, 1);
    }
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            fit();
    }

private:
    void fit() {
        if (line_.isEmpty()) {
            setText(QString());
            return;
        }
        waitForFonts();  // a line can come before the page
        setText(fitText(line_, {}, fontMetrics(), contentsRect().width()));
    }

    QString line_;
};

FormWindow::FormWindow(Host& host, PictureSource pictures, QWidget* parent)
    : QWidget(parent), host_(host), pictures_(std::move(pictures)) {
    setWindowTitle(QStringLiteral("Trovix"));
    // A line of its own rather than a status bar's passing message, which a
    // status tip (a menu entry under the pointer) would wipe out; a long
    // line is shortened instead of widening the window. Nothing here
    // measures text, so the window is made while the fonts still load.
    status_ = new StatusLabel(this);
    status_->setTextFormat(Qt::PlainText);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::Window, kLightGrey);
    palette.setColor(QPalette::WindowText, Qt::black);
    status_->setPalette(palette);
    status_->setAccessibleDescription(QStringLiteral("Status line"));
    host_.setReporter([this](const std::string& line) { showStatus(line); });
    setTableWaitHook([this](const std::string&) { drawBeforeWaiting(); });
}

FormWindow::~FormWindow() {
    host_.setReporter({});
    setTableWaitHook({});
    // The page goes before the window closes: closing moves the focus out
    // of a typing box, which would commit into a form that may be gone.
    delete page_;
    page_ = nullptr;
}

void FormWindow::showForm(engine::Form& form) {
    setWindowTitle(QString::fromUtf8(form.formObject().def().text));
    if (const auto& font = form.formObject().def().look.font)
        status_->setFont(toQFont(*font));
    page_ = new PageView(form, pictures_, this);
}

// The page is completed, and the window takes its size, as it is first
// shown: both measure text, and until then the fonts may still be loading
// while the form opens.
void FormWindow::completePage() {
    if (!page_ || page_->isComplete())
        return;
    waitForFonts();
    page_->complete();
    // The page above a strip of the status line, which is a body line high
    // and leaves the strip 3 pixels above and 2 below; the window keeps
    // that size.
    const QSize pageSize = page_->size();
    const int lineHeight = status_->fontMetrics().height() + 6;
    status_->setGeometry(2, pageSize.height() + 3, pageSize.width() - 2, lineHeight);
    setFixedSize(pageSize.width(), pageSize.height() + 3 + lineHeight + 2);
    status_->raise();
}

void FormWindow::setVisible(bool visible) {
    if (visible)
        completePage();
    QWidget::setVisible(visible);
}

void FormWindow::paintEvent(QPaintEvent* event) {
    (void)event;
    if (!page_)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, page_->height(), width(), height() - page_->height()), kLightGrey);
}

void FormWindow::drawBeforeWaiting() {
    if (!isVisible()) {
        show();
        // Only what puts the window on the screen: no input and no notifier
        // reaches the form while its method is still at work.
        QCoreApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 100);
    }
    repaint();
}

void FormWindow::showStatus(const std::string& line) {
    line_.message(line);
    status_->setLine(screenText(line));
}

void FormWindow::statusDetail(const std::string& text) {
    if (!line_.detail(text))
        return;
    status_->setLine(screenText(line_.text()));
}

void FormWindow::withdrawStatus(const std::string& text) {
    if (!line_.withdraw(text))
        return;
    status_->setLine(QString());
}

void FormWindow::selectTyped(const engine::Object& field) {
    if (page_)
        page_->selectTyped(field);
}

std::optional<std::size_t> FormWindow::popupMenu(const engine::Object& list, long row,
                                                 const std::optional<engine::Pointer>& at,
                                                 const std::vector<engine::MenuLine>& lines) {
    return page_ ? page_->popupMenu(list, row, at, lines) : std::nullopt;
}

bool FormWindow::askText(const std::string& title, const std::string& prompt,
                         const std::string& initial, const Acceptor& accept) {
    BusyCursor::Pause notBusy;  // the user has to act now
    AskTextDialog dialog(QString::fromUtf8(title), screenText(prompt), screenText(initial), accept,
                         this);
    return dialog.exec() == QDialog::Accepted;
}

void FormWindow::selectText(const engine::Object& field) {
    if (page_)
        page_->selectText(field);
}

// Both the clipboard and, where there is one, the selection that a middle
// click pastes.
void FormWindow::copyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString value = QString::fromUtf8(text);
    clipboard->setText(value, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(value, QClipboard::Selection);
}

QString FormWindow::statusText() const {
    return status_->line();
}

QLabel* FormWindow::statusLabel() const {
    return status_;
}

void FormWindow::msgInfo(const std::string& title, const std::string& text) {
    BusyCursor::Pause notBusy;  // the user has to act now
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(title), QString::fromUtf8(text),
                    QMessageBox::Ok, this);
    box.exec();
}

void FormWindow::statusLine(const std::string& text) {
    showStatus(text);
}

void FormWindow::formReturn(const std::string& value) {
    if (onFormReturn)
        onFormReturn(value);
    else
        showStatus("Chosen directory: " + value);
}

void FormWindow::closeForm() {
    closed();
    close();
}

void FormWindow::openDocument(Document kind, const std::string& dosPath) {
    const char* what = kind == Document::Form      ? "form"
                       : kind == Document::Report  ? "report"
                       : kind == Document::Library ? "library"
                                                   : "table";
    if (kind != Document::TableView) {
        const std::string plural =
            kind == Document::Library ? "libraries" : std::string(what) + "s";
        host_.report(Error{std::string("Cannot open ") + what, dosPath,
                           "this host does not open " + plural});
        return;
    }
    // A table file is input from anywhere: its view is a process of its own.
    host_.viewTable(dosPath);
}

void FormWindow::objectChanged(const engine::Object& object) {
    if (page_)
        page_->objectChanged(object);
}

void FormWindow::focusChanged(const engine::Object& object) {
    if (page_)
        page_->focusChanged(object);
}

// Keys reach the window when no list or field has the focus.
void FormWindow::keyPressEvent(QKeyEvent* event) {
    if (page_ && page_->handleKey(*event))
        return;
    QWidget::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    closed();
    event->accept();
}

void FormWindow::closed() {
    if (closed_)
        return;
    closed_ = true;
    if (onClosed)
        onClosed();
}

}  // namespace trovix::qt
