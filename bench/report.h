// The benchmarks' result table: one row per case and size, with the floor
// measured in the same run, the ratio and the target.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trovix::bench {

struct Row {
    Row(std::string name_, std::string n_, double value_, std::optional<double> floor_ = {})
        : name(std::move(name_)), n(std::move(n_)), value(value_), floor(floor_) {}
    std::string name;
    std::string n;                // size, as shown
    double value = 0;             // median, in `unit`
    std::optional<double> floor;  // the floor's median, same unit
    std::optional<double> ratio;  // value / floor unless set otherwise
    std::optional<double>
        target;  // the ratio (or, without a floor, the value) must stay at or under it
    std::string unit = "ms";
    bool ok = true;  // false when the case itself failed (wrong rows)
};

std::string formatCount(long n);  // 110000 -> "110,000"

// Prints the table; true when every row with a target meets it.
bool printTable(const std::vector<Row>& rows);

}  // namespace trovix::bench
