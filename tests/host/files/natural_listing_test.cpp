// The packed listing must put names in exactly naturalLess's order: its
// sort keys are a second statement of that order and may drift from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/realistic_names.h"
#include "host/core/files/natural_listing.h"
#include "host/core/text/unicode.h"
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

// The order the collation's own keys give every name, ties by bytes: what
// the listing's faster keys, its threads and its sort must all come to.
std::vector<std::string> sortedByCollationKeys(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (const auto& n : names) {
        std::string key;
        appendCollationKey(n, key);
        keyed.emplace_back(std::move(key), n);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

std::vector<std::string> realistic(long n, std::uint64_t seed, bool asciiOnly) {
    std::vector<std::string> names;
    for (auto& e : bench::realisticNames(n, seed, asciiOnly)) names.push_back(std::move(e.name));
    return names;
}

// Large enough for the key threads and for many chunks; the ASCII names
// take the listing's own keys, the others the collation's.
TEST(NaturalListing, OrdersRealisticNamesAsTheCollationsKeys) {
    const auto mixed = realistic(150000, 7, false);
    ASSERT_GT(std::count_if(mixed.begin(), mixed.end(), [](const std::string& n) { return !isAscii(n); }),
              5000);
    EXPECT_EQ(sortedByListing(mixed), sortedByCollationKeys(mixed));
    const auto ascii = realistic(150000, 8, true);
    ASSERT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](const std::string& n) { return isAscii(n); }));
    EXPECT_EQ(sortedByListing(ascii), sortedByCollationKeys(ascii));
}

// The first name beyond ASCII comes after the threads have keyed many
// chunks of ASCII names in the listing's own keys: those are made again.
TEST(NaturalListing, ANameBeyondAsciiLateInALargeListingOrdersEveryName) {
    auto names = realistic(60000, 9, true);
    names.push_back("\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5 12");
    names.push_back("r\xc3\xa9sum\xc3\xa9 2");
    EXPECT_EQ(sortedByListing(names), sortedByCollationKeys(names));
}

// Keys longer than one radix step and runs of ties many steps deep: names
// that share long beginnings and differ only late, in digits or case.
TEST(NaturalListing, OrdersNamesThatTieForManyKeyBytes) {
    std::vector<std::string> names;
    const std::string stem(40, 'x');
    for (int i = 0; i < 3000; ++i) {
        names.push_back(stem + std::to_string(i % 97) + "y" + std::to_string(i));
        names.push_back(stem + "Y" + std::to_string(i % 13) + (i % 2 ? "a" : "A"));
        names.push_back(std::string(i % 50, 'a') + (i % 3 ? "" : "0"));
    }
    EXPECT_EQ(sortedByListing(names), sortedByComparator(names));
    EXPECT_EQ(sortedByListing(names), sortedByCollationKeys(names));
}

}  // namespace
}  // namespace trovix
