// The host's read-only view of a table document: one table of the file in
// a grid (a chooser for the others), sorted by a click on a header, cells
// copied with Ctrl+C, text found with Ctrl+F, the row count at the foot.
// The file is read on a thread of the window's own: the window paints at
// once whatever the file holds, and says at the foot what is being read.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <set>

#include "host/core/grid/grid.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace trovix::qt {

class TableModel;

// A top-level window titled "<DOS path> - Trovix"; deletes itself on close,
// which Escape and Ctrl+W do.
class TableWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the document's first table that opens, or the table `table`
    // (an index of its tableNames()), or at the foot why it does not open;
    // a document of no tables is an Error, and no window is made.
    static Result<TableWindow*> open(std::unique_ptr<TableDocument> document,
                                     const QString& dosPath, QWidget* parent = nullptr,
                                     std::optional<int> table = std::nullopt);

    QTableView* view() const { return view_; }
    TableModel* model() const { return model_; }
    QComboBox* tableChooser() const { return chooser_; }
    QLineEdit* findField() const { return find_; }
    QString footText() const;

    // The selected cells as lines of tab-separated values, as Ctrl+C copies
    // them: every row and column that holds a selected cell, in order;
    // empty when a selected row is not read yet.
    QString selectedText() const;
    // Copies them, reading the rows not read yet first.
    void copySelection();
    // Looks for the next cell after the current one (row by row, from the
    // top again at the end) whose text holds `text`, ignoring case; it
    // becomes current when found.
    void findNext(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TableWindow(std::unique_ptr<TableDocument> document, const QString& dosPath, QWidget* parent);
    QWidget* makeChooserRow();
    void makeView();
    QWidget* makeFindBar();
    void makeFoot();
    void addKeys();
    void listenToModel();

    void tableOpened(int table);
    void tableNotOpened(int table, const QString& why);
    void sizeColumns(int first, int count);
    void updateFoot();

    TableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QComboBox* chooser_ = nullptr;
    QWidget* chooserRow_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* find_ = nullptr;
    QLabel* foot_ = nullptr;
    QString findNote_;
    int shown_ = -1;           // the chooser's table in the view
    bool sized_ = false;       // the columns of the table shown fit its first rows
    bool sizing_ = false;      // widths being set by the window, not the user
    std::set<int> userSized_;  // columns the user has resized
};

}  // namespace trovix::qt
