// Case folding and collation of names with ICU, and the ASCII fast path
// built from the same collator.
#include "host/core/text/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace trovix {

namespace {

char32_t decode(std::string_view s, std::size_t i, std::size_t len) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    switch (len) {
        case 2:
            return (char32_t{b(0)} & 0x1F) << 6 | (b(1) & 0x3F);
        case 3:
            return (char32_t{b(0)} & 0x0F) << 12 | (char32_t{b(1)} & 0x3F) << 6 | (b(2) & 0x3F);
        case 4:
            return (char32_t{b(0)} & 0x07) << 18 | (char32_t{b(1)} & 0x3F) << 12 |
                   (char32_t{b(2)} & 0x3F) << 6 | (b(3) & 0x3F);
        default:
            return b(0);
    }
}

// The locale whose collation orders names: "de_DE.UTF-8" gives "de_DE";
// "C", "POSIX" and nothing give the root order.
std::string collationLocale() {
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value)
            continue;
        std::string locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        if (locale == "C" || locale == "POSIX")
            return "";
        return locale;
    }
    return "";
}

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

Collator openCollator(const std::string& locale, UColAttributeValue strength) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        c = ucol_open("", &status);
    }
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(c, UCOL_STRENGTH, strength, &status);
    return Collator(c);
}

// No contraction made of ASCII alone, and no ASCII character that expands
// to several collation elements.
bool singleAsciiCharacters(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    USet* contractions = uset_openEmpty();
    USet* expansions = uset_openEmpty();
    ucol_getContractionsAndExpansions(collator, contractions, expansions, false, &status);
    bool single = U_SUCCESS(status);
    for (int32_t i = 0; single && i < uset_getItemCount(contractions); ++i) {
        UChar32 start = 0, end = 0;
        UChar text[32];
        UErrorCode itemStatus = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions, i, &start, &end, text, 32, &itemStatus);
        if (length <= 0)
            continue;  // a range of single code points, or too long to be ASCII alone
        single = !std::all_of(text, text + std::min(length, int32_t{32}),
                              [](UChar c) { return c < 0x80; });
    }
    for (UChar32 c = 0; single && c < 0x80; ++c)
        single = !uset_contains(expansions, c);
    uset_close(contractions);
    uset_close(expansions);
    return single;
}

// For each ASCII character: its rank among the primary weights (0: the
// collation ignores it; the digits share one rank, their runs then going by
// value) and its rank among the characters of equal primary weight.
struct AsciiTable {
    bool follows = false;
    std::array<unsigned char, 128> primary{};
    std::array<unsigned char, 128> tertiary{};
    unsigned char digits = 0;
};

struct Collation {
    Collator collator;
    AsciiTable ascii;

    Collation() {
        const std::string locale = collationLocale();
        collator = openCollator(locale, UCOL_TERTIARY);
        if (!collator)
            return;
        // Where ASCII letters sort together ("ch" in Czech, "aa" in Danish) or
        // one letter sorts as several, no table of single characters tells
        // the order: ICU decides every name there.
        if (!singleAsciiCharacters(collator.get()))
            return;
        Collator primary = openCollator(locale, UCOL_PRIMARY);
        Collator secondary = openCollator(locale, UCOL_SECONDARY);
        if (!primary || !secondary)
            return;
        auto compare = [](UCollator* c, char a, char b) {
            const UChar x = static_cast<unsigned char>(a), y = static_cast<unsigned char>(b);
            return ucol_strcoll(c, &x, 1, &y, 1);
        };
        std::vector<char> chars;
        for (int c = 0; c < 128; ++c) {
            const char ch = static_cast<char>(c);
            if (c > '0' && c <= '9')
                continue;  // '0' stands for every digit
            const UChar x = static_cast<UChar>(c);
            // Characters the collation does not see at all.
            if (ucol_strcoll(primary.get(), &x, 1, nullptr, 0) == UCOL_EQUAL)
                continue;
            chars.push_back(ch);
        }
        std::stable_sort(chars.begin(), chars.end(), [&](char a, char b) {
            return compare(collator.get(), a, b) == UCOL_LESS;
        });
        unsigned char rank = 0, within = 0;
        for (std::size_t k = 0; k < chars.size(); ++k) {
            const char c = chars[k];
            if (k == 0 || compare(primary.get(), chars[k - 1], c) != UCOL_EQUAL) {
                if (rank == 0xFF)
                    return;
                ++rank;
                within = 1;
            } else {
                // Equal base character: only case may tell them apart here.
                if (compare(secondary.get(), chars[k - 1], c) != UCOL_EQUAL)
                    return;
                ++within;
            }
            ascii.primary[static_cast<unsigned char>(c)] = rank;
            ascii.tertiary[static_cast<unsigned char>(c)] = within;
        }
        ascii.digits = ascii.primary['0'];
        for (int d = '1'; d <= '9'; ++d) {
            ascii.primary[d] = ascii.digits;
            ascii.tertiary[d] = 1;
        }
        ascii.follows = ascii.digits != 0;
    }
};

std::unique_ptr<const Collation>& current() {
    static std::unique_ptr<const Collation> c = std::make_unique<const Collation>();
    return c;
}

const Collation& collation() {
    return *current();
}

// UTF-16 for ICU, with U+FFFD for each byte that is not well-formed UTF-8.
const UChar* toUtf16(std::string_view name, std::vector<UChar>& buffer, int32_t& length) {
    buffer.resize(name.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t substitutions = 0;
    u_strFromUTF8WithSub(buffer.data(), static_cast<int32_t>(buffer.size()), &length, name.data(),
                         static_cast<int32_t>(name.size()), 0xFFFD, &substitutions, &status);
    if (U_FAILURE(status))
        length = 0;
    return buffer.data();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool isAscii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// Only the lead byte and the second byte's range tell a well-formed
// sequence from an overlong form, a surrogate or a number past U+10FFFF.
std::size_t charLength(std::string_view name, std::size_t i) {
    const auto lead = static_cast<unsigned char>(name[i]);
    if (lead < 0xC2 || lead > 0xF4)
        return 1;
    const std::size_t len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + len > name.size())
        return 1;
    const unsigned char lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    const auto second = static_cast<unsigned char>(name[i + 1]);
    if (second < lo || second > hi)
        return 1;
    for (std::size_t k = 2; k < len; ++k) {
        if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80)
            return 1;
    }
    return len;
}

bool sameCharIgnoringCase(std::string_view a, std::size_t i, std::size_t la, std::string_view b,
                          std::size_t j, std::size_t lb) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (x < 0x80 && y < 0x80) {
        const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        return fold(x) == fold(y);
    }
    // A stray byte is a character of its own, equal only to the same byte.
    if ((la == 1 && x >= 0x80) || (lb == 1 && y >= 0x80))
        return la == lb && x == y;
    const char32_t ca = decode(a, i, la), cb = decode(b, j, lb);
    // Of the right shape but not well-formed (too long a form, a surrogate,
    // beyond U+10FFFF): equal only to itself.
    const auto named = [](char32_t c, std::size_t len) {
        const char32_t least = len == 1 ? 0 : len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        return c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    };
    if (!named(ca, la) || !named(cb, lb))
        return a.substr(i, la) == b.substr(j, lb);
    return u_foldCase(static_cast<UChar32>(ca), U_FOLD_CASE_DEFAULT) ==
           u_foldCase(static_cast<UChar32>(cb), U_FOLD_CASE_DEFAULT);
}

int collateNames(std::string_view a, std::string_view b) {
    const Collation& c = collation();
    if (c.ascii.follows && isAscii(a) && isAscii(b)) {
        thread_local std::string ka, kb;
        ka.resize(asciiKeyRoom(a.size()));
        kb.resize(asciiKeyRoom(b.size()));
        ka.resize(static_cast<std::size_t>(writeAsciiKey(a, ka.data(), ka.size()) - ka.data()));
        kb.resize(static_cast<std::size_t>(writeAsciiKey(b, kb.data(), kb.size()) - kb.data()));
        return ka < kb ? -1 : ka == kb ? 0 : 1;
    }
    if (!c.collator)
        return a < b ? -1 : a == b ? 0 : 1;
    thread_local std::vector<UChar> ua, ub;
    int32_t la = 0, lb = 0;
    const UChar* pa = toUtf16(a, ua, la);
    const UChar* pb = toUtf16(b, ub, lb);
    return ucol_strcoll(c.collator.get(), pa, la, pb, lb);
}

void reloadCollation() {
    current() = std::make_unique<const Collation>();
}

bool asciiKeysFollowCollation() {
    return collation().ascii.follows;
}

std::size_t asciiKeyRoom(std::size_t nameSize) {
    return 4 * nameSize + 10;
}

// The primary ranks of the characters, a run of digits as the digits' rank,
// the count of its digits after leading zeros and those digits; then 0 and
// the case ranks of the characters. Compared as bytes, that is the
// collation's order of the two levels, which is all it sees in ASCII.
char* writeAsciiKey(std::string_view name, char* out, std::size_t limit) {
    const AsciiTable& t = collation().ascii;
    char* const end = out + limit;
    auto put = [&](char c) {
        if (out < end)
            *out++ = c;
    };
    std::size_t i = 0;
    while (i < name.size() && out < end) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!isDigit(name[i])) {
            if (t.primary[c & 0x7F])
                put(static_cast<char>(t.primary[c & 0x7F]));
            ++i;
            continue;
        }
        while (i < name.size() && name[i] == '0')
            ++i;
        std::size_t runEnd = i;
        while (runEnd < name.size() && isDigit(name[runEnd]))
            ++runEnd;
        const std::size_t digits = runEnd - i;
        put(static_cast<char>(t.digits));
        if (digits < 0xFF) {
            put(static_cast<char>(digits));
        } else {
            // Longer runs: 0xFF, then the count in eight bytes, big-endian.
            put(static_cast<char>(0xFF));
            for (int shift = 56; shift >= 0; shift -= 8)
                put(static_cast<char>((static_cast<std::uint64_t>(digits) >> shift) & 0xFF));
        }
        for (std::size_t k = i; k < runEnd; ++k)
            put(name[k]);
        i = runEnd;
    }
    put('\0');
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (!isDigit(ch) && t.primary[c & 0x7F])
            put(static_cast<char>(t.tertiary[c & 0x7F]));
    }
    return out;
}

struct CollationKeyWriter::Impl {
    Collator collator;
    std::vector<UChar> utf16;
};

CollationKeyWriter::CollationKeyWriter() : impl_(std::make_unique<Impl>()) {
    if (const UCollator* shared = collation().collator.get()) {
        UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
        UCollator* mine = ucol_clone(shared, &status);
#else
        UCollator* mine = ucol_safeClone(shared, nullptr, nullptr, &status);
#endif
        if (U_SUCCESS(status))
            impl_->collator.reset(mine);
    }
}

CollationKeyWriter::~CollationKeyWriter() = default;

std::size_t CollationKeyWriter::write(std::string_view name, char* out, std::size_t room) {
    if (!impl_->collator) {
        // Without a collator the order is the bytes', as collateNames has it.
        if (name.size() < room)
            std::memcpy(out, name.data(), name.size());
        return name.size();
    }
    int32_t length = 0;
    const UChar* text = toUtf16(name, impl_->utf16, length);
    const int32_t need =
        ucol_getSortKey(impl_->collator.get(), text, length, reinterpret_cast<uint8_t*>(out),
                        static_cast<int32_t>(std::min<std::size_t>(room, INT32_MAX)));
    return static_cast<std::size_t>(std::max(need - 1, 0));
}

void appendCollationKey(std::string_view name, std::string& out) {
    const Collation& c = collation();
    if (!c.collator) {
        out.append(name);
        return;
    }
    thread_local std::vector<UChar> u;
    int32_t length = 0;
    const UChar* text = toUtf16(name, u, length);
    const std::size_t start = out.size();
    out.resize(start + 4 * name.size() + 16);
    int32_t need = ucol_getSortKey(c.collator.get(), text, length,
                                   reinterpret_cast<uint8_t*>(out.data() + start),
                                   static_cast<int32_t>(out.size() - start));
    if (need > static_cast<int32_t>(out.size() - start)) {
        out.resize(start + static_cast<std::size_t>(need));
        need = ucol_getSortKey(c.collator.get(), text, length,
                               reinterpret_cast<uint8_t*>(out.data() + start), need);
    }
    // The key's terminating zero is left out: a shorter key still sorts first.
    out.resize(start + static_cast<std::size_t>(std::max(need - 1, 0)));
}

}  // namespace trovix
