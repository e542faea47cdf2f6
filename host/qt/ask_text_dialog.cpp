// A dialog asking for a line of text, refusing what the form refuses.
#include "host/qt/ask_text_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/core/base/translate.h"

namespace trovix::qt {

// Stacks a prompt, an edit line, a hidden reason and two buttons, and keeps the acceptor that
// judges each answer. Ok leads to the accept override, which closes the dialog when the acceptor
// returns no reason and otherwise shows the reason for another try. Cancel closes it without
// asking the acceptor.
AskTextDialog::AskTextDialog(const QString& title, const QString& prompt, const QString& initial,
                             engine::FrontEnd::Acceptor accept, QWidget* parent)
    : QDialog(parent), accept_(std::move(accept)) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    // Left to itself, QLabel would guess the format and could render a prompt containing tags as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    edit_ = new QLineEdit(initial, this);
    edit_->setMinimumWidth(edit_->fontMetrics().averageCharWidth() * 40);
    label->setBuddy(edit_);
    layout->addWidget(edit_);
    reason_ = new QLabel(this);
    reason_->setTextFormat(Qt::PlainText);
    reason_->setWordWrap(true);
    QPalette palette = reason_->palette();
    palette.setColor(QPalette::WindowText, QColor(0xA0, 0, 0));
    reason_->setPalette(palette);
    reason_->hide();
    layout->addWidget(reason_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(_("Make")));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(_("Cancel")));
    // The slot is virtual, so naming the base class here still runs the override below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The reason goes once the text is changed: it spoke of the old one.
    connect(edit_, &QLineEdit::textEdited, reason_, &QLabel::hide);
    edit_->selectAll();
    edit_->setFocus(Qt::OtherFocusReason);
}

void AskTextDialog::accept() {
    const std::optional<std::string> refused = accept_(edit_->text().toStdString());
    if (!refused) {
        // The qualified call ends the dialog; a plain accept() would recurse.
        QDialog::accept();
        return;
    }
    reason_->setText(QString::fromUtf8(*refused));
    reason_->show();
    reason_->setAccessibleName(reason_->text());
    // Grown to hold the reason's lines, as wide as it was.
    const int width = this->width();
    // The layout must take in the newly shown label before its height is asked for.
    layout()->activate();
    // heightForWidth gives -1 when the layout's height does not depend on its width.
    resize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    edit_->selectAll();
    edit_->setFocus(Qt::OtherFocusReason);
}

}  // namespace trovix::qt
