// Sort keys for the table view's columns.
#include "host/core/grid_sort.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "host/core/text.h"

namespace trovix::detail {

namespace {

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ASCII letters and the Latin-1 capitals (two UTF-8 bytes, C3 80 to C3 9E)
// to lower case; the rest compares by bytes.
std::string folded(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto next = static_cast<unsigned char>(out[i + 1]);
            // Capitals sit 32 below their small letters in the second byte, so C3 89 (É) becomes
            // C3 A9 (é). 97 is left out because it is the multiplication sign, which would turn
            // into the division sign.
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                out[i + 1] = static_cast<char>(next + 32);
            ++i;
        }
    }
    return out;
}

}  // namespace

bool parseNumber(std::string_view text, double& out) {
    text = trimmed(text);
    // std::from_chars takes a leading minus but no plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    bool digit = false;
    for (char c : text) {
        // Letters other than e are refused here because std::from_chars would read "inf" and
        // "nan", and a NaN key would break the strict ordering that std::stable_sort needs.
        if (isAsciiDigit(c))
            digit = true;
        else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return false;
    }
    if (!digit)
        return false;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, out);
    // "2024-01-05" stops after 2024 and "1e999" is out of range, so both return false and sort as
    // text. The date has still written 2024 to `out`, which is harmless in a key since `number` is
    // compared at rank 1 only.
    return error == std::errc() && stop == end;
}

SortKey sortKeyOf(std::string_view value) {
    SortKey key;
    if (trimmed(value).empty())
        return key;
    if (parseNumber(value, key.number)) {
        key.rank = 1;
        return key;
    }
    key.rank = 2;
    key.text = folded(value);
    return key;
}

std::vector<std::uint32_t> sortedOrder(const std::vector<SortKey>& keys, bool descending) {
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    auto less = [&](std::uint32_t a, std::uint32_t b) {
        const SortKey& x = keys[a];
        const SortKey& y = keys[b];
        if (x.rank != y.rank)
            return x.rank < y.rank;
        if (x.rank == 1)
            return x.number < y.number;
        return x.text < y.text;
    };
    // Swapping the arguments keeps ties stable: keys 1, 2, 1 give 1, 0, 2, where reversing the
    // ascending order would give 1, 2, 0. Ranks turn round too, so empty values come last.
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return less(b, a); });
    else
        std::stable_sort(order.begin(), order.end(), less);
    return order;
}

}  // namespace trovix::detail
