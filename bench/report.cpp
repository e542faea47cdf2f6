// The benchmarks' result table.
#include "bench/report.h"

#include <cstdio>

namespace trovix::bench {

// Prints the result table and judges the rows against their targets. printTable works out a ratio
// where it can, picks the verdict, and returns false if a row failed, while formatCount groups
// digits for readable counts.
std::string formatCount(long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Tests how many digits remain: 110000 gets its comma at i = 3, giving "110,000".
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

namespace {

std::string number(std::optional<double> v, const char* format) {
    if (!v)
        return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, format, *v);
    return buf;
}

}  // namespace

bool printTable(const std::vector<Row>& rows) {
    bool all = true;
    std::printf("%-24s %11s %12s %12s %8s %9s  %s\n", "case", "N", "median", "floor", "ratio",
                "target", "result");
    for (const Row& r : rows) {
        // A ratio given in the row takes precedence; otherwise it is value over floor, skipped for
        // a zero floor.
        std::optional<double> ratio = r.ratio;
        if (!ratio && r.floor && *r.floor > 0)
            ratio = r.value / *r.floor;
        std::string result = "-";
        // A wrong result fails even without a target; a correct row without one shows "-" and
        // leaves the return value alone.
        if (!r.ok) {
            result = "FAIL (wrong result)";
            all = false;
        } else if (r.target) {
            // The target limits the ratio when there is one, else the value itself. Value 300,
            // floor 200 and target 1.5 give 1.50, which passes, as equality is allowed.
            const double measured = ratio ? *ratio : r.value;
            const bool pass = measured <= *r.target;
            result = pass ? "pass" : "FAIL";
            all = all && pass;
        }
        const std::string unit = " " + r.unit;
        std::printf(
            "%-24s %11s %12s %12s %8s %9s  %s\n", r.name.c_str(), r.n.c_str(),
            (number(r.value, "%.1f") + unit).c_str(),
            r.floor ? (number(r.floor, "%.1f") + unit).c_str() : "-", number(ratio, "%.2f").c_str(),
            r.target ? ("<= " + number(r.target, "%.3g") + (ratio ? "x" : unit)).c_str() : "-",
            result.c_str());
    }
    return all;
}

}  // namespace trovix::bench
