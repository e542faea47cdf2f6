// Shortening text in the middle, by what it is: a path, a file name, a line.
#include "host/qt/elide.h"

#include <QFontMetrics>
#include <QStringList>

namespace trovix::qt {

namespace {

// Text is cut in two stages: screenText bounds the bytes that are decoded and later measured, and
// fitText shortens the result to a pixel width. fitText first tries to keep the fixed beginning
// and end its fit names, then goes by the kind of text. A path hands its last name to fileName,
// and both fall back on a plain cut in the middle when too little room is left.
const QString kEllipsis = QStringLiteral("\u2026");

// UTF-8 bytes after a character's first have the form 10xxxxxx: in C3 A9, A9 & C0 gives 80, while
// C3 & C0 gives C0.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int advance(const QFontMetrics& m, const QString& text) {
    return m.horizontalAdvance(text);
}

QString middle(const QString& text, const QFontMetrics& m, int width) {
    return m.elidedText(text, Qt::ElideMiddle, width);
}

// "report-2024-final.pdf" keeps ".pdf"; a name whose extension would take
// most of the room is shortened as plain text.
QString fileName(const QString& text, const QFontMetrics& m, int width) {
    const int dot = static_cast<int>(text.lastIndexOf(QLatin1Char('.')));
    // A dot in front, as in ".profile", starts no extension: the whole name would count as one and
    // nothing would be left to shorten.
    if (dot <= 0)
        return middle(text, m, width);
    const QString ext = text.mid(dot);
    const int room = width - advance(m, ext);
    // With an ellipsis of 10 pixels and an extension of 30, a width of 55 leaves 25, less than the
    // 30 asked for, so the extension is given up.
    if (room < advance(m, kEllipsis) * 3)
        return middle(text, m, width);
    return middle(text.left(dot), m, room) + ext;
}

// "C:\DATA\2024\12\invoices\" keeps "C:\" and "invoices\", then as many of
// the names nearest the last as fit: "C:\…\12\invoices\".
QString path(const QString& text, const QFontMetrics& m, int width) {
    QChar separator = QLatin1Char('\\');
    if (!text.contains(separator))
        separator = QLatin1Char('/');
    const bool trailing = text.endsWith(separator);
    QStringList parts = (trailing ? text.chopped(1) : text).split(separator);
    if (parts.size() < 2)
        return fileName(text, m, width);
    const QString head = parts.front() + separator;
    const QString last = parts.back() + (trailing ? QString(separator) : QString());
    const QString lead = head + kEllipsis + separator;
    if (parts.size() == 2 || advance(m, lead + last) > width) {
        // Only the last name can give room: shorten it, keep the drive.
        const int room = width - advance(m, lead);
        if (room < advance(m, kEllipsis) * 3)
            return middle(text, m, width);
        return (parts.size() == 2 ? head : lead) +
               fileName(parts.back(), m, room - (trailing ? advance(m, separator) : 0)) +
               (trailing ? QString(separator) : QString());
    }
    QString kept = last;
    // Stopping at the first name that does not fit keeps the names after the ellipsis an unbroken
    // run; parts[0] is already in the head.
    for (auto i = parts.size() - 2; i >= 1; --i) {
        const QString more = parts[i] + separator + kept;
        if (advance(m, lead + more) > width)
            break;
        kept = more;
    }
    return lead + kept;
}

}  // namespace

QString screenText(std::string_view utf8) {
    if (utf8.size() <= 2 * kScreenBytes)
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::size_t headEnd = kScreenBytes;
    // The byte at headEnd is the first one left out. If it continues a character, the cut moves
    // back to that character's start: one of three bytes starting at 2047 gives a headEnd of 2047.
    while (headEnd > 0 && isContinuation(utf8[headEnd]))
        --headEnd;
    std::size_t tailStart = utf8.size() - kScreenBytes;
    while (tailStart < utf8.size() && isContinuation(utf8[tailStart]))
        ++tailStart;
    const std::string_view head = utf8.substr(0, headEnd);
    const std::string_view tail = utf8.substr(tailStart);
    return QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size())) + kEllipsis +
           QString::fromUtf8(tail.data(), static_cast<qsizetype>(tail.size()));
}

QString fitText(const QString& text, const engine::TextFit& fit, const QFontMetrics& m, int width) {
    if (width <= 0 || advance(m, text) <= width)
        return text;
    const QString before = QString::fromStdString(fit.keepBefore);
    const QString after = QString::fromStdString(fit.keepAfter);
    // The text must be longer than both kept ends together, or they could overlap and leave
    // nothing between them to shorten.
    if ((!before.isEmpty() || !after.isEmpty()) && text.size() > before.size() + after.size() &&
        text.startsWith(before) && text.endsWith(after)) {
        const QString inner = text.mid(before.size(), text.size() - before.size() - after.size());
        const int room = width - advance(m, before) - advance(m, after);
        if (room >= advance(m, kEllipsis) * 3)
            return before + fileName(inner, m, room) + after;
    }
    switch (fit.how) {
        case engine::Elision::Path:
            return path(text, m, width);
        case engine::Elision::FileName:
            return fileName(text, m, width);
        case engine::Elision::Middle:
            break;
    }
    return middle(text, m, width);
}

}  // namespace trovix::qt
