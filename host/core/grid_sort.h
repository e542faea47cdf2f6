// How the table view orders a column: empty values first, then numbers by
// value, then text ignoring case; ties keep the table's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/grid.h"

namespace trovix::detail {

struct SortKey {
    std::uint8_t rank = 0;  // 0 empty, 1 number, 2 text
    double number = 0;
    std::string text;  // folded for comparing
};

// True when the whole text, blanks around it aside, is a decimal number
// ("12", "-3.50", "1e3"); "", "inf" and "12 kg" are not.
bool parseNumber(std::string_view text, double& out);
// Keys for one value. Dates (YYYY-MM-DD) and logicals compare as text;
// any kind's value that reads as a number compares as one.
SortKey sortKeyOf(std::string_view value);
// Positions 0..keys.size()-1 in key order, stable; descending keeps ties
// in table order too.
std::vector<std::uint32_t> sortedOrder(const std::vector<SortKey>& keys, bool descending);

}  // namespace trovix::detail
