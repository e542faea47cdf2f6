// Windows wildcard matching of file names and the natural sort order.
#include "host/core/text/wildcard.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/text/text.h"
#include "host/core/text/unicode.h"

namespace trovix {

namespace {

// Equal characters at pat[p] and name[n], case ignored over all of
// Unicode: the length of the name's character, or 0 when they differ. The
// pattern's character is `patLen` bytes long.
std::size_t sameChar(std::string_view pat, std::size_t p, std::size_t patLen, std::string_view name,
                     std::size_t n) {
    const std::size_t len = charLength(name, n);
    return sameCharIgnoringCase(pat, p, patLen, name, n, len) ? len : 0;
}

// Plain `*` and `?` matching, character by character, so that neither a
// star nor a byte of the pattern ever splits a character of the name.
// Greedy: on a mismatch only the last star takes one more character, which
// is enough because an earlier star can never help a later one. Each retry
// moves the star's start on by one character of the name and walks at most
// the pattern again, so the cost stays within pattern × name steps.
bool matchPlain(std::string_view pat, std::string_view name, std::size_t& steps) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        ++steps;
        std::size_t len = 0;
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && pat[p] == '?') {
            ++p;
            n += charLength(name, n);
        } else if (p < pat.size() && (len = sameChar(pat, p, charLength(pat, p), name, n)) > 0) {
            p += charLength(pat, p);
            n += len;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += charLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

// One piece of a pattern: a run of stars, a `?`, or one character.
struct Token {
    enum Kind : unsigned char { Star, Any, Char } kind;
    std::uint32_t offset, length;  // the character's bytes in the pattern
};

// A pattern's tokens, kept while one pattern is tested against every name
// of a listing.
struct Tokens {
    std::string pattern;
    std::vector<Token> tokens;
    std::vector<std::size_t> endAt;  // tokens before each byte offset
    std::vector<std::size_t> mark;   // per position: the round that reached it
    std::size_t round = 0;

    void build(std::string_view pat) {
        pattern.assign(pat);
        tokens.clear();
        endAt.assign(pat.size() + 1, 0);
        for (std::size_t i = 0; i < pat.size();) {
            const std::size_t len = pat[i] == '*' || pat[i] == '?' ? 1 : charLength(pat, i);
            if (pat[i] != '*') {
                tokens.push_back({pat[i] == '?' ? Token::Any : Token::Char,
                                  static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(len)});
            } else if (tokens.empty() || tokens.back().kind != Token::Star) {
                tokens.push_back({Token::Star, static_cast<std::uint32_t>(i), 1});
            }
            i += len;
            endAt[i] = tokens.size();
        }
        mark.assign(tokens.size() + 1, 0);
        round = 0;
    }
};

// Several plain patterns at once: the prefixes of `pat` that end at the byte
// offsets `endBytes`. Reads the name once, keeping the set of pattern
// positions reached so far, so it costs at most tokens × characters steps
// whatever the pattern, and never rescans the name.
bool matchPrefixes(std::string_view pat, const std::size_t* endBytes, std::size_t ends,
                   std::string_view name, std::size_t& steps) {
    thread_local Tokens t;
    thread_local std::vector<std::size_t> now, next;
    if (t.pattern != pat || t.endAt.empty())
        t.build(pat);
    const std::size_t count = t.tokens.size();
    // Reaching position i means the first i tokens have matched; a star
    // may match nothing, so whatever reaches it reaches past it too. Only
    // the positions reached are kept and visited, a mark per position
    // keeping each once, so a long pattern costs what the name reaches of it.
    auto reach = [&](std::vector<std::size_t>& set, std::size_t i) {
        while (t.mark[i] != t.round) {
            t.mark[i] = t.round;
            set.push_back(i);
            if (i == count || t.tokens[i].kind != Token::Star)
                break;
            ++i;
        }
    };
    ++t.round;
    now.clear();
    reach(now, 0);
    for (std::size_t n = 0; n < name.size() && !now.empty();) {
        const std::size_t len = charLength(name, n);
        next.clear();
        ++t.round;
        for (std::size_t i : now) {
            ++steps;
            if (i == count)
                continue;
            const Token& token = t.tokens[i];
            if (token.kind == Token::Star)
                reach(next, i);
            else if (token.kind == Token::Any ||
                     sameChar(pat, token.offset, token.length, name, n) == len)
                reach(next, i + 1);
        }
        now.swap(next);
        n += len;
    }
    if (now.empty())
        return false;
    ++t.round;
    for (std::size_t i : now)
        t.mark[i] = t.round;
    for (std::size_t k = 0; k < ends; ++k) {
        if (t.mark[t.endAt[endBytes[k]]] == t.round)
            return true;
    }
    return false;
}

// The pattern most searches use, "*.TXT": a star, then plain ASCII
// characters, not ending in a dot (that would be the empty-extension rule).
bool isStarThenAscii(std::string_view pattern) {
    if (pattern.size() < 2 || pattern[0] != '*' || pattern.back() == '.')
        return false;
    for (std::size_t i = 1; i < pattern.size(); ++i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        if (c == '*' || c == '?' || c >= 0x80)
            return false;
    }
    return true;
}

// What matchPlain makes of such a pattern, without its search: the name ends
// with those characters, case ignored. An ASCII byte never lies inside a
// character of several bytes, so the star always has a character boundary
// to stop at.
bool endsWithAscii(std::string_view name, std::string_view tail) {
    if (name.size() < tail.size())
        return false;
    const std::size_t start = name.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (foldAscii(name[start + i]) != foldAscii(tail[i]))
            return false;
    }
    return true;
}

}  // namespace

// Two Windows rules on top of the plain match: a final ".*" may also stand
// for no extension at all (`X.*` matches `X`, so `*.*` matches everything),
// and a final "." stands for an empty extension (`*.` matches names that hold
// no dot). Peeled off the end, the rules leave a set of prefixes of the
// pattern, each a plain pattern, the later ones only for names without a
// dot; the name matches when it matches any of them.
bool matchWildcard(std::string_view pattern, std::string_view name, std::size_t* steps) {
    std::size_t counted = 0;
    std::size_t& count = steps ? *steps : counted;
    // A character outside ASCII may fold to an ASCII one (the Kelvin sign
    // to "k"), so only a name of plain ASCII takes the shortcut.
    if (isStarThenAscii(pattern) && isAscii(name)) {
        count += name.size();
        return endsWithAscii(name, pattern.substr(1));
    }
    // The prefixes are worked out once per pattern, not once per name.
    struct Prefixes {
        std::string pattern;
        bool valid = false;
        std::vector<std::size_t> ends;  // longest first; from `noDotFrom` on, only without a dot
        std::size_t noDotFrom = 0;
    };
    thread_local Prefixes kept;
    if (!kept.valid || kept.pattern != pattern) {
        kept.pattern.assign(pattern);
        kept.ends.clear();
        kept.noDotFrom = std::string_view::npos;
        std::size_t e = pattern.size();
        for (;;) {
            if (e >= 2 && pattern[e - 2] == '.' && pattern[e - 1] == '*') {
                kept.ends.push_back(e);
                e -= 2;
            } else if (e >= 1 && pattern[e - 1] == '.') {
                kept.noDotFrom = std::min(kept.noDotFrom, kept.ends.size());
                e -= 1;
            } else {
                kept.ends.push_back(e);
                break;
            }
        }
        kept.noDotFrom = std::min(kept.noDotFrom, kept.ends.size());
        kept.valid = true;
    }
    const bool nameHasDot = name.find('.') != std::string_view::npos;
    const std::size_t usable = nameHasDot ? kept.noDotFrom : kept.ends.size();
    if (usable == 0)
        return false;
    if (usable == 1)
        return matchPlain(pattern.substr(0, kept.ends.front()), name, count);
    return matchPrefixes(pattern.substr(0, kept.ends.front()), kept.ends.data(), usable, name,
                         count);
}

bool isLiteralPattern(std::string_view pattern) {
    return pattern.find_first_of("*?") == std::string_view::npos;
}

bool naturalLess(std::string_view a, std::string_view b) {
    int c = collateNames(a, b);
    if (c != 0)
        return c < 0;
    // string_view compares bytes as unsigned, like memcmp.
    return a < b;
}

}  // namespace trovix
