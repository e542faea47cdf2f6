// The modal dialog that asks for a line of text (a new folder's name): the
// text given is filled in and selected, and an answer the form refuses
// leaves the dialog open with the reason under the text.
#pragma once

#include <QDialog>
#include <string>

#include "host/engine/form.h"

class QLabel;
class QLineEdit;

namespace trovix::qt {

class AskTextDialog : public QDialog {
    Q_OBJECT
public:
    AskTextDialog(const QString& title, const QString& prompt, const QString& initial,
                  engine::FrontEnd::Acceptor accept, QWidget* parent);

    QLineEdit* edit() const { return edit_; }
    QLabel* reason() const { return reason_; }

    void accept() override;

private:
    engine::FrontEnd::Acceptor accept_;
    QLineEdit* edit_;
    QLabel* reason_;
};

}  // namespace trovix::qt
