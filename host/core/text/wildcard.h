// Windows wildcard matching of file names, ignoring case.
#pragma once

#include <cstddef>
#include <string_view>

namespace trovix {

// FindFirstFile rules without 8.3 short names: `*` any run, `?` exactly one
// character, case ignored over all of Unicode (equalsIgnoringCase). `*.*`
// matches every name (also one without a dot), `*.` matches names without a
// dot. Takes at most about pattern length × name length steps for any
// pattern, with no backtracking blow-up; `steps`, when given, is increased
// by the steps taken, for tests of that bound.
bool matchWildcard(std::string_view pattern, std::string_view name, std::size_t* steps = nullptr);

// True when the pattern has no `*` or `?`; it still matches every name
// that equals it ignoring case.
bool isLiteralPattern(std::string_view pattern);

// Natural order: the collation of the user's locale with runs of digits by
// value (collateNames: base letters, then accents, then case; file2 before
// file10), ties broken by the bytes, so the order is total and stable
// across runs.
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace trovix
