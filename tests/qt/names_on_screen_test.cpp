// Names too long for their place: shortened in the middle by what they are,
// whole in a tooltip, and never more of a huge text measured than a screen
// shows, while the engine keeps every value whole.
#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QTest>
#include <QToolTip>

#include "host/qt/elide.h"
#include "host/qt/look.h"
#include "host/qt/typing_box.h"
#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

using engine::Elision;
using engine::TextFit;

// Shortening is checked at two levels. The first tests call the functions directly: fitText cuts
// to a width in pixels, screenText to a number of bytes. The later ones set values in the engine,
// show the window and read back what its widgets hold, draw and offer as a tooltip. There a widget
// is grabbed, which paints it, before its tooltip property is read.
const QString kEllipsis = QStringLiteral("\u2026");

// Qt puts another family in place of one that is not installed, so widths are measured from sample
// texts in this font and no pixel numbers are written down.
QFont bodyFont() {
    return qt::toQFont(engine::Font{"MS Sans Serif", 8, 700, false});
}

struct FitCase {
    const char* name;
    TextFit fit;
    QString text;
    QString roomFor;  // the width is that of this text, plus a pixel
    // Left empty where the exact cut is not fixed; then only the width and the single ellipsis are
    // checked.
    QString expected;
};

TEST(FitText, ShortensInTheMiddleByWhatTheTextIs) {
    // Must come before the metrics, since Qt needs a running application to work with fonts.
    ApplicationGuard app;
    const QFontMetrics m(bodyFont());
    const TextFit path{Elision::Path, "", ""};
    const TextFit name{Elision::FileName, "", ""};
    // The two strings are the words around the file name. They stay whole and the cut falls
    // between them, so .pdf is kept as the name's ending although the text goes on after it.
    const TextFit line{Elision::FileName, "To start the file ", " Doubleclick it!"};
    const QString deep = QStringLiteral("C:\\DATA\\2024\\12\\2024-12-invoices\\");
    const QString report = QStringLiteral("annual-report-of-the-whole-year-2024.pdf");
    const std::vector<FitCase> cases = {
        {"a path that fits stays", path, deep, deep, deep},
        {"a path keeps its drive and last name", path, deep,
         QStringLiteral("C:\\\u2026\\2024-12-invoices\\"),
         QStringLiteral("C:\\\u2026\\2024-12-invoices\\")},
        {"and the names nearest the last that fit", path, deep,
         QStringLiteral("C:\\\u2026\\12\\2024-12-invoices\\"),
         QStringLiteral("C:\\\u2026\\12\\2024-12-invoices\\")},
        {"a path without a final separator", path, QStringLiteral("C:\\DATA\\2024\\12\\invoices"),
         QStringLiteral("C:\\\u2026\\12\\invoices"), QStringLiteral("C:\\\u2026\\12\\invoices")},
        {"a file name keeps its extension",
         name,
         report,
         QStringLiteral("annual-rep\u2026.pdf"),
         {}},
        {"the instruction keeps its words",
         line,
         QStringLiteral("To start the file ") + report + QStringLiteral(" Doubleclick it!"),
         QStringLiteral("To start the file annual\u20262024.pdf Doubleclick it!"),
         {}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The spare pixel is too little for another directory name, so the path cases have a
        // single right answer.
        const int width = m.horizontalAdvance(c.roomFor) + 1;
        const QString shown = qt::fitText(c.text, c.fit, m, width);
        EXPECT_LE(m.horizontalAdvance(shown), width) << shown.toStdString();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(shown, c.expected);
        }
        // A text that fits comes back unchanged and without an ellipsis, so it is left out of this
        // count.
        if (shown != c.text) {
            EXPECT_EQ(shown.count(kEllipsis), 1) << shown.toStdString();
        }
    }
    // What must stay whole around the shortened part.
    const QString file = qt::fitText(report, name, m, m.horizontalAdvance("annual-rep.pdf"));
    EXPECT_TRUE(file.endsWith(".pdf")) << file.toStdString();
    EXPECT_TRUE(file.startsWith("an")) << file.toStdString();
    EXPECT_TRUE(file.contains(kEllipsis)) << file.toStdString();
    const QString instruction =
        qt::fitText(QStringLiteral("To start the file ") + report + " Doubleclick it!", line, m,
                    m.horizontalAdvance("To start the file annual2024.pdf Doubleclick it!"));
    EXPECT_TRUE(instruction.startsWith("To start the file an")) << instruction.toStdString();
    EXPECT_TRUE(instruction.contains(kEllipsis)) << instruction.toStdString();
    EXPECT_TRUE(instruction.endsWith(".pdf Doubleclick it!")) << instruction.toStdString();
    // A last name too long on its own is shortened itself; the drive stays.
    const QString longLast =
        qt::fitText(QStringLiteral("C:\\DATA\\a-directory-name-far-too-long-for-any-list-here\\"),
                    path, m, m.horizontalAdvance("C:\\DATA\\a-directory-name"));
    EXPECT_TRUE(longLast.startsWith("C:\\")) << longLast.toStdString();
    // The end of the last name survives with its separator, so the cut lies inside that name and
    // not in front of it.
    EXPECT_TRUE(longLast.endsWith("here\\")) << longLast.toStdString();
}

TEST(ScreenText, KeepsAScreensWorthFromEachEndCutBetweenCharacters) {
    const std::string ascii(10'000'000, 'a');
    const QString big = qt::screenText(ascii + "END");
    // Each ASCII byte becomes one QChar: kScreenBytes from the front, the same from the back, and
    // one for the ellipsis.
    EXPECT_EQ(big.size(), static_cast<qsizetype>(2 * qt::kScreenBytes + 1));
    EXPECT_TRUE(big.endsWith("END"));
    EXPECT_EQ(big.count(kEllipsis), 1);

    std::string wide;
    for (int i = 0; i < 3000; ++i)
        wide += "\xC3\xA9";  // é, two bytes: both cuts fall inside one
    // The x and the y shift the pairs by one byte at either end: the first é takes bytes 1 and 2,
    // the next 3 and 4. A cut after an even number of bytes, counted from either end, would
    // therefore split one.
    const QString cut = qt::screenText("x" + wide + "y");
    // Half a character would decode to the replacement character, so its absence shows that the
    // cut moved to a boundary.
    EXPECT_FALSE(cut.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(cut.startsWith("x\u00e9"));
    EXPECT_TRUE(cut.endsWith("\u00e9y"));

    EXPECT_EQ(qt::screenText("C:\\DATA\\"), QStringLiteral("C:\\DATA\\"));
    // The limit itself still fits: exactly twice kScreenBytes comes back uncut, with no ellipsis
    // added.
    EXPECT_EQ(qt::screenText(std::string(2 * qt::kScreenBytes, 'b')).size(),
              static_cast<qsizetype>(2 * qt::kScreenBytes));
}

class NamesOnScreen : public QtWindowTest {
protected:
    // The tooltip a pause over the point of the widget shows, or "".
    QString toolTipAt(QWidget* widget, QPoint local) {
        QToolTip::hideText();
        // Sent straight to the widget, so the answer does not hang on a resting mouse or Qt's
        // delay before a tooltip.
        QHelpEvent help(QEvent::ToolTip, local, widget->mapToGlobal(local));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(NamesOnScreen, AnElidedPathEntryShowsWholeInItsTooltip) {
    const std::string deep =
        "C:\\ARCHIVE\\CUSTOMERS\\2024\\12\\2024-12-invoices-for-the-big-customer\\";
    engine::ListState& list = object("pathsList").list();
    list.setCount(2);
    // Selections count from 1 while the model's rows count from 0, so entry 2 is row 1 below.
    // setValue writes to the selected entry, and the last selection stays on the long path, which
    // is what value() reads at the end.
    list.setSelection(1);
    list.setValue("C:\\");
    list.setSelection(2);
    list.setValue(deep);
    show();
    QListView* view = window.page()->listView(object("pathsList"));
    ASSERT_NE(view, nullptr);
    const QRect longRow = view->visualRect(view->model()->index(1, 0));
    const QRect shortRow = view->visualRect(view->model()->index(0, 0));
    // Without this the path might fit its row, and the tooltip would prove nothing about shortened
    // entries.
    ASSERT_LT(longRow.width(), QFontMetrics(view->font()).horizontalAdvance(deep.c_str()));

    // A tooltip being hidden lingers a moment: the short entry comes first.
    EXPECT_EQ(toolTipAt(view->viewport(), shortRow.center()), QString());
    EXPECT_EQ(toolTipAt(view->viewport(), longRow.center()), QString::fromStdString(deep));
    // The item is whole in the engine and in the model; only its drawing is short.
    EXPECT_EQ(list.value(), deep);
    EXPECT_EQ(view->model()->index(1, 0).data().toString(), QString::fromStdString(deep));
    QToolTip::hideText();
}

TEST_F(NamesOnScreen, FieldsShortenTheirValueAndShowItWholeInTheTooltip) {
    const std::string deep =
        "C:\\ARCHIVE\\CUSTOMERS\\2024\\12\\2024-12-invoices-for-the-big-"
        "customer-of-the-year-and-more\\";
    show();
    object("currPath").setValue(deep);
    object("Verzeichnis").setValue(deep);
    object("Anleitung")
        .setValue(
            "To start the file the-annual-report-of-the-whole-year-2024-with-appendices-and-"
            "everything-else-in-it.pdf Doubleclick it!");

    auto* box = qobject_cast<qt::TypingBox*>(window.page()->typingBox(object("currPath")));
    ASSERT_NE(box, nullptr);
    // Focus decides what shownText gives: the shortened path without it, the whole value with it.
    // It has to be dropped before the first reading.
    box->clearFocus();
    const QString shown = box->shownText();
    EXPECT_TRUE(shown.startsWith("C:\\\u2026\\")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("-and-more\\")) << shown.toStdString();
    box->grab();  // painted as the screen would
    EXPECT_EQ(box->toolTip(), QString::fromStdString(deep));
    // Typing shows the whole text.
    box->setFocus();
    EXPECT_EQ(box->shownText(), QString::fromStdString(deep));

    for (const char* name : {"Verzeichnis", "Anleitung"}) {
        SCOPED_TRACE(name);
        QWidget* widget = window.page()->widgetFor(object(name));
        ASSERT_NE(widget, nullptr);
        widget->grab();
        EXPECT_EQ(widget->toolTip(), QString::fromStdString(object(name).value()));
    }
    // A value that fits must also clear the tooltip left by the long one, which shows once the
    // widget is painted again.
    object("Verzeichnis").setValue("C:\\");
    QWidget* short_ = window.page()->widgetFor(object("Verzeichnis"));
    short_->grab();
    EXPECT_EQ(short_->toolTip(), QString());
}

TEST_F(NamesOnScreen, AHugeValueReachesTheScreenAsAScreensWorth) {
    const std::string huge = "C:\\" + std::string(10 * 1024 * 1024, 'x') + "\\";
    engine::ListState& list = object("pathsList").list();
    list.setCount(1);
    list.setSelection(1);
    list.setValue(huge);
    show();
    object("currPath").setValue(huge);
    QListView* view = window.page()->listView(object("pathsList"));
    // Sizes count QChars, and this text is ASCII, so the limit is both ends plus the ellipsis,
    // against a value of 10,485,764 bytes.
    const auto limit = static_cast<qsizetype>(2 * qt::kScreenBytes + 1);
    EXPECT_LE(view->model()->index(0, 0).data().toString().size(), limit);
    EXPECT_LE(window.page()->typingBox(object("currPath"))->text().size(), limit);
    view->viewport()->grab();
    window.page()->widgetFor(object("currPath"))->grab();
    // Read after painting: the cut touches only the copy handed to Qt, so the engine still gives
    // back the full text.
    EXPECT_EQ(object("currPath").value(), huge);
    EXPECT_EQ(list.value(), huge);
}

}  // namespace
}  // namespace trovix::testing
