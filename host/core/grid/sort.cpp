// Sort keys for the table view's columns.
#include "host/core/grid/sort.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "host/core/grid/cells.h"
#include "host/core/text/text.h"
#include "host/core/text/unicode.h"

namespace trovix::detail {

namespace {

// Turns column values into ranked keys and sorts row positions by them. A value is cut to
// kSortTextBytes, then ranks as empty when only blanks are left, as a number when parseNumber()
// takes the whole of it, else as text with a collation key. sortKeyOf() makes one key that stands
// alone; SortKeys gathers a column through add(), and order() compares what it gathered. Both take
// the same steps and must stay alike, or one value would rank differently in each.
std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool parseNumber(std::string_view text, double& out) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    bool digit = false;
    // Letters other than e and E are refused here because from_chars also reads "inf" and "nan",
    // and a NaN would break the strict order that sorting needs.
    for (char c : text) {
        if (isAsciiDigit(c))
            digit = true;
        else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return false;
    }
    if (!digit)
        return false;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, out);
    // "1-2" passes the characters above but stops after the 1, and "1e999" is out of a double's
    // range; both fall back to text.
    return error == std::errc() && stop == end;
}

SortKey sortKeyOf(std::string_view value) {
    value = value.substr(0, wholeCharacters(value, kSortTextBytes));
    SortKey key;
    if (trimmed(value).empty())
        return key;
    if (parseNumber(value, key.number)) {
        key.rank = 1;
        return key;
    }
    key.rank = 2;
    appendCollationKey(value, key.text);
    return key;
}

void SortKeys::add(std::string_view value) {
    value = value.substr(0, wholeCharacters(value, kSortTextBytes));
    // The offset is taken before the text's key is appended, so the growth of texts_ from there is
    // its length.
    Key key{0, 0, static_cast<std::uint32_t>(texts_.size()), 0};
    if (!trimmed(value).empty()) {
        if (parseNumber(value, key.number)) {
            key.rank = 1;
        } else {
            key.rank = 2;
            appendCollationKey(value, texts_);
            key.length = static_cast<std::uint32_t>(texts_.size() - key.at);
        }
    }
    keys_.push_back(key);
}

std::vector<std::uint32_t> SortKeys::order(bool descending) const {
    std::vector<std::uint32_t> order(keys_.size());
    std::iota(order.begin(), order.end(), 0u);
    const std::string_view texts(texts_);
    auto less = [&](std::uint32_t a, std::uint32_t b) {
        const Key& x = keys_[a];
        const Key& y = keys_[b];
        if (x.rank != y.rank)
            return x.rank < y.rank;
        if (x.rank == 1)
            return x.number < y.number;
        return texts.substr(x.at, x.length) < texts.substr(y.at, y.length);
    };
    // The arguments are swapped, not the result reversed, to keep ties in table order: the values
    // 5, 7, 5 give positions 1, 0, 2.
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return less(b, a); });
    else
        std::stable_sort(order.begin(), order.end(), less);
    return order;
}

}  // namespace trovix::detail
