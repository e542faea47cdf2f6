// Names in every language: case ignored over all of Unicode in patterns,
// lookups, extensions and profile keys; the natural order by the collation,
// its ASCII shortcut giving the same order as the collation itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/core/files/filesystem.h"
#include "host/core/system/host.h"
#include "host/core/files/natural_listing.h"
#include "host/core/text/text.h"
#include "host/core/text/unicode.h"
#include "host/core/text/wildcard.h"
#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using Names = std::vector<std::string>;

struct Case {
    const char* a;
    const char* b;
    bool want;
};

TEST(UnicodeCase, PatternsIgnoreCaseInEveryScript) {
    const std::vector<Case> cases = {
        {"\xc3\xa9*", "\xc3\x89lan.txt", true},  // é* finds Élan.txt
        {"\xc3\x89*",
         "\xc3\xa9"
         "clair.txt",
         true},  // É* finds éclair.txt
        {"*.TXT", "a.txt", true},
        {"*.TXT", "b.Txt", true},
        {"*.\xd0\x94\xd0\x9e\xd0\x9a",
         "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.\xd0\xb4\xd0\xbe\xd0\xba",
         true},                                 // *.ДОК, отчёт.док
        {"?lan.txt", "\xc3\x89lan.txt", true},  // one character, two bytes
        {"\xce\xa3\xce\x9f\xce\xa6\xce\x9f\xce\xa3", "\xcf\x83\xce\xbf\xcf\x86\xce\xbf\xcf\x82",
         true},  // ΣΟΦΟΣ, σοφος
        {"k*",
         "\xe2\x84\xaa"
         "elvin",
         true},                           // the Kelvin sign folds to k
        {"*.k", "a.\xe2\x84\xaa", true},  // also after the shortcut's tail
        {"stra\xc3\x9f"
         "e",
         "STRASSE", false},             // ß is one character, not two
        {"\xc3\xa9*", "e.txt", false},  // an accent is no case
        {"\xff*",
         "\xff"
         "abc",
         true},  // a stray byte is itself
        {"\xfe*",
         "\xff"
         "abc",
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchWildcard(c.a, c.b), c.want) << c.a << " on " << c.b;
}

TEST(UnicodeCase, NamesAndExtensionsIgnoreCaseInEveryScript) {
    const std::vector<Case> cases = {
        {".\xd0\x94\xd0\x9e\xd0\x9a", ".\xd0\xb4\xd0\xbe\xd0\xba", true},  // .ДОК, .док
        {"\xc3\x89lan.txt", "\xc3\xa9LAN.TXT", true},
        {"CONFIG.SYS", "config.sys", true},
        {"\xe2\x84\xaa", "k", true},  // sizes differ, characters agree
        {"\xc3\xa9", "e", false},
        {"\xe9", "\xc9", false},                          // Latin-1 bytes are not UTF-8 letters
        {"\xe0\x81\x81", "a", false},                     // "A" in too long a form is no letter
        {"\xed\xa0\x80", "\xed\xa0\x80", true},           // a surrogate equals only itself
        {"\xf4\x94\x84\x84", "\xf4\x9c\x84\x9c", false},  // beyond U+10FFFF
        {"ab", "abc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.want) << c.a << " and " << c.b;
        EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.want) << c.b << " and " << c.a;
    }
}

TEST(UnicodeCase, FilesAndProfileKeysAreFoundInAnyCase) {
    testing::TempDir dir;
    const std::string root = dir.mkdir("c");
    dir.write("c/\xc3\x89lan.txt", "e");
    dir.write("c/win.ini",
              "[Extensions]\n\xd0\x94\xd0\x9e\xd0\x9a=writer.exe ^.\xd0\xb4\xd0\xbe\xd0\xba\n");
    Settings settings;
    settings.drives = DriveMap({{'C', root}});
    Host host(settings, root);
    EXPECT_TRUE(host.isFile("C:\\\xc3\xa9lan.TXT"));
    FileSystem fs(host);
    ASSERT_TRUE(fs.findFirst("C:\\\xc3\xa9LAN.txt"));
    EXPECT_EQ(fs.current()->name, "\xc3\x89lan.txt");
    EXPECT_EQ(host.readProfileString("C:\\win.ini", "extensions", "\xd0\xb4\xd0\xbe\xd0\xba"),
              "writer.exe ^.\xd0\xb4\xd0\xbe\xd0\xba");
}

Names sortedByListing(const Names& names) {
    NaturalListing listing(names.size());
    for (const auto& n : names)
        listing.add(n, false);
    listing.sort();
    Names out;
    for (std::size_t i = 0; i < listing.size(); ++i)
        out.emplace_back(listing.name(i));
    return out;
}

Names sortedByComparator(Names names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    return names;
}

TEST(UnicodeOrder, BaseLettersFirstThenAccentsAndCaseDigitsByValue) {
    // The tests run in the C locale: the root order.
    const Names sorted = {
        "\xc3\x84pfel.txt",  // Äpfel: a p f before a p p
        "apple.txt",
        "banana.txt",
        "\xc3\xa9"
        "clair.txt",        // éclair: e c before e l
        "\xc3\x89lan.txt",  // Élan
        "file2.txt",
        "file10.txt",
        "\xd0\xb0\xd0\xb1\xd0\xb2",  // абв: Cyrillic after Latin
        "\xd0\x90\xd0\x91\xd0\x92",  // АБВ: its capitals after it
    };
    std::mt19937 rng(7);
    for (int round = 0; round < 5; ++round) {
        Names shuffled = sorted;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_EQ(sortedByComparator(shuffled), sorted);
        EXPECT_EQ(sortedByListing(shuffled), sorted);
    }
}

TEST(UnicodeOrder, NamesThatAreNotUtf8KeepTheirBytesAndAStableOrder) {
    const Names names = {"b",        "\xff",      "a\xff",     "a\xfe", "\xc3",
                         "\xc3\xa9", "a\xc3\xa9", "\xe9t\xe9", "A",     "a"};
    const Names once = sortedByListing(names);
    std::mt19937 rng(11);
    for (int round = 0; round < 5; ++round) {
        Names shuffled = names;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_EQ(sortedByListing(shuffled), once);
        EXPECT_EQ(sortedByComparator(shuffled), once);
    }
    Names bytes = once;
    std::sort(bytes.begin(), bytes.end());
    Names given = names;
    std::sort(given.begin(), given.end());
    EXPECT_EQ(bytes, given) << "every name comes back byte for byte";
}

// ASCII listings are ordered by keys of our own, others by the collation's:
// an ASCII name among names in other scripts must keep its place relative
// to the other ASCII names.
TEST(UnicodeOrder, TheAsciiShortcutAgreesWithTheCollation) {
    const std::string alphabet = "aAbBzZ019 _-.,;!~()[]{}@#$%&+=^`'\"\t\x01\x7f";
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> length(0, 6), pick(0, alphabet.size() - 1);
    Names names;
    for (int i = 0; i < 20000; ++i) {
        std::string name;
        for (std::size_t k = length(rng); k > 0; --k)
            name += alphabet[pick(rng)];
        names.push_back(name);
    }
    ASSERT_TRUE(asciiKeysFollowCollation());
    const Names ascii = sortedByListing(names);
    Names withOthers = names;
    withOthers.push_back("\xc3\xa9t\xc3\xa9");
    Names collated = sortedByListing(withOthers);
    collated.erase(std::find(collated.begin(), collated.end(), "\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(ascii, collated);
    EXPECT_EQ(sortedByComparator(names), ascii);
}

// The same in locales that tailor the order: a letter that sorts apart
// (Turkish ı and i, Swedish å ä ö), another script first (Russian), letters
// that sort together (Czech ch, Danish aa), upper case first (Danish).
TEST(UnicodeOrder, TheAsciiShortcutAgreesWithTheCollationOfEveryLocale) {
    const std::string alphabet = "aAcChHiIyYvVwWzZ019 _-.";
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> length(0, 6), pick(0, alphabet.size() - 1);
    Names names;
    for (int i = 0; i < 5000; ++i) {
        std::string name;
        for (std::size_t k = length(rng); k > 0; --k)
            name += alphabet[pick(rng)];
        names.push_back(name);
    }
    for (const char* locale : {"tr_TR.UTF-8", "sv_SE.UTF-8", "ru_RU.UTF-8", "cs_CZ.UTF-8",
                               "da_DK.UTF-8", "lt_LT.UTF-8", "es_ES.UTF-8"}) {
        const std::string problem = testing::inChild([&] {
            setenv("LC_ALL", locale, 1);
            reloadCollation();
            const Names ascii = sortedByListing(names);
            Names withOthers = names;
            withOthers.push_back("\xc3\xa9t\xc3\xa9");
            Names collated = sortedByListing(withOthers);
            collated.erase(std::find(collated.begin(), collated.end(), "\xc3\xa9t\xc3\xa9"));
            if (ascii != collated)
                return std::string("the shortcut and the collation disagree");
            if (sortedByComparator(names) != ascii)
                return std::string("the comparator and the listing disagree");
            return std::string();
        });
        EXPECT_EQ(problem, "") << locale;
    }
}

// The user's locale decides: in Swedish, Ä is a letter of its own after Z.
TEST(UnicodeOrder, FollowsTheLocalesCollation) {
    const Names names = {"Zebra", "\xc3\x84pfel", "apple"};
    auto orderIn = [&](const char* locale) {
        return testing::inChild([&] {
            setenv("LC_ALL", locale, 1);
            reloadCollation();
            std::string out;
            for (const auto& n : sortedByListing(names))
                out += n + " ";
            return out;
        });
    };
    EXPECT_EQ(orderIn("C.UTF-8"), "\xc3\x84pfel apple Zebra ");
    EXPECT_EQ(orderIn("sv_SE.UTF-8"), "apple Zebra \xc3\x84pfel ");
    EXPECT_EQ(orderIn("de_DE.UTF-8"), "\xc3\x84pfel apple Zebra ");
}

}  // namespace
}  // namespace trovix
