// Names in every language: case folding over all of Unicode and the
// collation of the natural order, with ICU; plain ASCII names, which are most
// names, take a fast path that gives the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace trovix {

// No byte above 0x7F.
bool isAscii(std::string_view text);

// Bytes of the UTF-8 character starting at text[i]; a byte that does not
// start a well-formed sequence counts as one character on its own.
std::size_t charLength(std::string_view text, std::size_t i);

// The characters at a[i] (la bytes) and b[j] (lb bytes) are equal after
// simple case folding (`É` and `é`, `Д` and `д`). A byte that is no
// well-formed character equals only itself.
bool sameCharIgnoringCase(std::string_view a, std::size_t i, std::size_t la, std::string_view b,
                          std::size_t j, std::size_t lb);

// Natural order by the collation of the user's locale (LC_ALL, LC_COLLATE,
// LANG; the root order where none is set or known): base letters first,
// then accents, then case, runs of digits by their value. <0, 0 or >0; 0
// also for names that differ only where the collation sees no difference,
// which the caller breaks by bytes. Names that are not valid UTF-8 are
// compared with U+FFFD for each byte at fault.
int collateNames(std::string_view a, std::string_view b);

// Sort keys whose plain byte order (unsigned, shorter first) is
// collateNames' order. For a plain ASCII name, when the locale's collation
// treats ASCII as the root order does, a key of our own (room: asciiKeyRoom)
// made without ICU; keys of the two kinds must not be compared with each
// other.
bool asciiKeysFollowCollation();
// The locale is read at the first comparison; this reads it again, for a
// test that sets another one (no listing may be in the making meanwhile).
void reloadCollation();
std::size_t asciiKeyRoom(std::size_t nameSize);
char* writeAsciiKey(std::string_view name, char* out, std::size_t limit);
// Appends the collation's key of any name to `out`.
void appendCollationKey(std::string_view name, std::string& out);

// Makes the collation's keys on one thread: threads that make keys at the
// same time each hold a writer of their own (a collator serves one thread
// at a time). Made after the locale is read; a reloadCollation meanwhile
// leaves it on the collation it was made with.
class CollationKeyWriter {
public:
    CollationKeyWriter();
    ~CollationKeyWriter();
    CollationKeyWriter(const CollationKeyWriter&) = delete;
    CollationKeyWriter& operator=(const CollationKeyWriter&) = delete;
    // The length of the key of `name` (without ICU's final zero); when it
    // is less than `room`, the key is written at `out` (room counts the
    // final zero, which is written too).
    std::size_t write(std::string_view name, char* out, std::size_t room);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace trovix
