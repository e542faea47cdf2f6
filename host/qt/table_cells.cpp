// A table's cells as the view shows them.
#include "host/qt/table_cells.h"

#include <QDate>
#include <QLocale>

#include "host/core/base/translate.h"
#include "host/core/grid/cells.h"

namespace trovix::qt {

namespace {

// A tooltip's lines are broken after this many characters.
constexpr int kTipLine = 100;

QString number(std::uint64_t n) {
    return QLocale().toString(static_cast<qulonglong>(n));
}

// Only ten characters that parse as yyyy-MM-dd are rewritten; an impossible day such as
// 2023-02-30, or a date with a time behind it, comes back as it was.
QString localDate(const QString& text) {
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return QLocale().toString(date, QLocale::ShortFormat);
    }
    return text;
}

// Long lines broken for a tooltip, at a blank near the end where there is one.
QString wrapped(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / kTipLine);
    int column = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            column = 0;
        } else if (++column > kTipLine) {
            // Reached when the line already holds kTipLine characters and c would be one more. A
            // blank fewer than 20 places from the end becomes the break itself; one that opens the
            // line is passed over, as it would leave an empty line.
            const auto blank = out.lastIndexOf(QLatin1Char(' '));
            const auto lineStart = out.lastIndexOf(QLatin1Char('\n')) + 1;
            if (blank > lineStart && out.size() - blank < 20) {
                out[blank] = QLatin1Char('\n');
                // The characters behind the blank move to the new line, and c is counted with
                // them: with 100 written and the blank at index 90, nine move and column is 10.
                column = static_cast<int>(out.size() - blank);
            } else {
                out += QLatin1Char('\n');
                column = 1;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

// UTF-8 takes at most four bytes a character, so a huge cell costs no more than a short one here.
// Bytes left out count as a cut, so the ellipsis still appears.
QString cellShown(CellKind kind, const std::string& cell, bool cut) {
    // What a row shows needs no more than its first characters converted.
    const std::size_t bytes = wholeCharacters(cell, static_cast<std::size_t>(kShownChars) * 4);
    cut = cut || bytes < cell.size();
    QString text = QString::fromUtf8(cell.data(), static_cast<qsizetype>(bytes));
    if (kind == CellKind::Date)
        text = localDate(text);
    // Only the first line is shown; the ellipsis stands for the rest, even when the line break
    // ends the text.
    const auto end = text.indexOf(QLatin1Char('\n'));
    if (end >= 0) {
        QString line = text.left(std::min<qsizetype>(end, kShownChars));
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line + QStringLiteral(" \u2026");
    }
    if (text.size() > kShownChars)
        return text.left(kShownChars) + QStringLiteral("\u2026");
    return cut ? text + QStringLiteral("\u2026") : text;
}

QString cellText(CellKind kind, const std::string& cell) {
    const QString text = QString::fromStdString(cell);
    return kind == CellKind::Date ? localDate(text) : text;
}

// `whole` is 0 for a cell held in full, UINT64_MAX for one cut from an unknown size, else the full
// size in bytes.
QString cellTip(CellKind kind, const std::string& cell, std::uint64_t whole) {
    // Bytes are never fewer than the characters they make, so no text too long for its row misses
    // its tip.
    const bool longer =
        cell.size() > static_cast<std::size_t>(kShownChars) || cell.find('\n') != std::string::npos;
    if (cell.empty() || (!whole && !longer && kind != CellKind::Memo))
        return {};
    // What was cut is said first: a long text runs off the screen.
    QString tip = wrapped(cellText(kind, cell));
    if (whole == UINT64_MAX)
        tip = QString::fromStdString(
                  fill(_("The first {1} bytes:"), {number(cell.size()).toStdString()})) +
              QStringLiteral("\n\n") + tip;
    else if (whole)
        tip = QString::fromStdString(
                  fill(_("The first {1} of {2} bytes:"),
                       {number(cell.size()).toStdString(), number(whole).toStdString()})) +
              QStringLiteral("\n\n") + tip;
    return tip;
}

// Searches all the text held, not just what the row shows, and dates in their local form; an empty
// needle matches every cell.
bool cellHolds(CellKind kind, const std::string& cell, const QString& needle) {
    return cellText(kind, cell).contains(needle, Qt::CaseInsensitive);
}

QString flattened(QString value) {
    for (QChar& c : value)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return value;
}

QString headerShown(const std::string& name) {
    const QString text = QString::fromStdString(name);
    return text.size() > kNameChars ? text.left(kNameChars) + QStringLiteral("\u2026") : text;
}

// The name is added under the same test by which headerShown shortens it, so the two must change
// together.
QString headerTip(const std::string& name, const std::string& type) {
    const QString text = QString::fromStdString(name);
    const QString kind = QString::fromStdString(type);
    return text.size() > kNameChars ? wrapped(text) + QLatin1Char('\n') + kind : kind;
}

}  // namespace trovix::qt
