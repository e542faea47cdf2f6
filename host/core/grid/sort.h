// How the table view orders a column: empty values first, then numbers by
// value, then text in the user's collation (case after letters and
// accents); ties keep the table's order. A value is ordered by its first
// kSortTextBytes: values alike that far tie.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/grid/grid.h"

namespace trovix::detail {

constexpr std::size_t kSortTextBytes = 1024;

struct SortKey {
    std::uint8_t rank = 0;  // 0 empty, 1 number, 2 text
    double number = 0;
    std::string text;  // the collation's key
};

// True when the whole text, blanks around it aside, is a decimal number
// ("12", "-3.50", "1e3"); "", "inf" and "12 kg" are not.
bool parseNumber(std::string_view text, double& out);
// The key of one value. Dates (YYYY-MM-DD) and logicals compare as text;
// any kind's value that reads as a number compares as one.
SortKey sortKeyOf(std::string_view value);

// The keys of a whole column, their texts in one buffer.
class SortKeys {
public:
    void reserve(std::size_t values) { keys_.reserve(values); }
    void add(std::string_view value);
    std::size_t size() const { return keys_.size(); }
    // What the keys hold, and what order() will take beside them.
    std::size_t bytes() const { return keys_.capacity() * sizeof(Key) + texts_.capacity(); }
    // Positions 0..size()-1 in key order, stable; descending keeps ties in
    // table order too.
    std::vector<std::uint32_t> order(bool descending) const;

private:
    struct Key {
        std::uint8_t rank;
        double number;
        std::uint32_t at, length;  // of the text's key in texts_
    };
    std::vector<Key> keys_;
    std::string texts_;
};

}  // namespace trovix::detail
