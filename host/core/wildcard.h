// Windows wildcard matching of file names, ignoring case.
#pragma once

#include <string_view>

namespace trovix {

// FindFirstFile rules without 8.3 short names: `*` any run, `?` exactly one
// character, ASCII case ignored. `*.*` matches every name (also one without a
// dot), `*.` matches names without a dot. Runs in O(pattern * name) time and
// constant extra space: no backtracking blow-up.
bool matchWildcard(std::string_view pattern, std::string_view name);

// True when the pattern has no `*` or `?`, so at most one name matches.
bool isLiteralPattern(std::string_view pattern);

// Natural order ignoring ASCII case (file2 before file10), ties broken by the
// bytes, so the order is total and stable across runs.
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace trovix
