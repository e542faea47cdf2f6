// How a table's cells show, from the text read of them: what a row shows
// (its first line, its first characters), a tooltip for what does not fit,
// a column's name in its header, dates in the user's locale, and a cell as
// one value of tab-separated text.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "host/core/grid/grid.h"

namespace trovix::qt {

// A cell shows this many characters of its first line in its row.
constexpr int kShownChars = 256;
// A header shows this much of a column's name.
constexpr int kNameChars = 64;

// The cell as its row shows it; `cut` says that it was read cut.
QString cellShown(CellKind kind, const std::string& cell, bool cut);
// The cell as far as it was read, a date in the user's locale.
QString cellText(CellKind kind, const std::string& cell);
// What a tooltip holds of a cell that does not show whole, else the null
// string: its text and, where it was cut, how long it is (`whole` bytes;
// UINT64_MAX where not known).
QString cellTip(CellKind kind, const std::string& cell, std::uint64_t whole);
// True when the cell's text, as the view shows it whole, holds `needle`,
// ignoring case. NOTE: the worker's thread calls it: it uses only
// reentrant Qt classes.
bool cellHolds(CellKind kind, const std::string& cell, const QString& needle);
// A value kept to one cell of tab-separated text.
QString flattened(QString value);

QString headerShown(const std::string& name);
QString headerTip(const std::string& name, const std::string& type);

}  // namespace trovix::qt
