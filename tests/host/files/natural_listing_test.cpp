// The packed listing must put names in exactly naturalLess's order: its
// sort keys are a second statement of that order and may drift from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/core/files/natural_listing.h"
#include "host/core/text/wildcard.h"

namespace trovix {
namespace {

std::vector<std::string> sortedByListing(const std::vector<std::string>& names) {
    NaturalListing listing(names.size());
    for (const auto& n : names) listing.add(n, n.size() % 2 == 0);
    listing.sort();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        out.emplace_back(listing.name(i));
        EXPECT_EQ(listing.isDir(i), out.back().size() % 2 == 0) << out.back();
    }
    return out;
}

std::vector<std::string> sortedByComparator(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    return names;
}

TEST(NaturalListing, OrdersTrickyNamesAsNaturalLess) {
    const std::vector<std::string> names = {
        "file10", "file2", "File2", "file02", "file002", "file2a", "file2.txt", "a", "A", "",
        "0", "00", "000001", "18446744073709551616", "18446744073709551615", "x9", "x10",
        "abcdefgh1", "abcdefgh10", "abcdefgh2", "abcdefghi", "ABCDEFGH2", "\xff\xfe", "é", "e",
        "readme", "README", "read me", "read_me", "a.b.c", "a.b", "a1b2", "a1b10", "a01b2"};
    EXPECT_EQ(sortedByListing(names), sortedByComparator(names));
}

TEST(NaturalListing, OrdersRandomNamesAsNaturalLess) {
    std::mt19937 random(20261222);
    const std::string alphabet = "aAbB0123456789._-\xc3\xa9 ";
    std::uniform_int_distribution<int> length(0, 14), pick(0, int(alphabet.size()) - 1);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> names(2000);
        for (auto& n : names) {
            for (int i = length(random); i > 0; --i) n += alphabet[pick(random)];
        }
        ASSERT_EQ(sortedByListing(names), sortedByComparator(names)) << "round " << round;
    }
}

}  // namespace
}  // namespace trovix
