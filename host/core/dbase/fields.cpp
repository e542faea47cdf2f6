// The fields of a dBASE record as text: each type's form, memos read from
// the memo file, and the types as people read them.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/core/base/translate.h"
#include "host/core/dbase/bytes.h"
#include "host/core/dbase/file.h"
#include "host/core/grid/cells.h"

namespace trovix {

using namespace detail;

namespace {

// Days since the Julian epoch to YYYY-MM-DD (the proleptic Gregorian calendar).
std::string julianDate(std::int64_t jd) {
    // Counts in years that begin in March, so that a leap day comes last and month lengths follow
    // one formula. b is the number of 400-year cycles in quarter-day arithmetic, d the year within
    // the century, e the day within the year and m the month from March. Day 2451545 gives b = 67,
    // d = 99, e = 306 and m = 10, hence 2000-01-01.
    std::int64_t a = jd + 32044;
    std::int64_t b = (4 * a + 3) / 146097;
    std::int64_t c = a - 146097 * b / 4;
    std::int64_t d = (4 * c + 3) / 1461;
    std::int64_t e = c - 1461 * d / 4;
    std::int64_t m = (5 * e + 2) / 153;
    // m / 10 is 1 for January and February only, which moves them into the next calendar year.
    const int day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    const int month = static_cast<int>(m + 3 - 12 * (m / 10));
    const long long year = b * 100 + d - 4800 + m / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", year, month, day);
    return text;
}

}  // namespace

// A memo is read up to `limit` bytes; `whole` gets its length as stored
// where its layout keeps one.
std::string DbaseFile::memoText(std::string_view reference, bool binaryReference, std::size_t limit,
                                std::uint64_t* whole) const {
    // Stays 0 when the digits below overflow, because from_chars then leaves its target alone;
    // such a reference reads as no memo.
    std::uint64_t block = 0;
    if (binaryReference) {
        if (reference.size() != 4)
            return {};
        block = le32(reinterpret_cast<const unsigned char*>(reference.data()));
    } else {
        reference = trimBoth(reference);
        if (!allDigits(reference))
            return {};
        std::from_chars(reference.data(), reference.data() + reference.size(), block);
    }
    // Block 0 means the record has no memo. The descriptor is negative when openMemo kept no memo
    // file.
    if (block == 0 || memo_.get() < 0)
        return {};
    const std::uint64_t at = block * memoBlock_;
    if (at >= memoSize_)
        return {};
    // May come back shorter than 8 bytes near the end of the file, so each layout checks the size
    // before it looks at the bytes.
    std::string head;
    if (!readAt(memo_.get(), at, 8, head))
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    std::uint64_t start = at, length = 0;
    bool terminated = false;  // ends at 0x1A, as dBASE III writes it
    if (foxMemo_) {
        if (head.size() < 8)
            return {};
        // Type 1 marks text in a FoxPro memo; other types are named instead of decoded.
        if (be32(p) != 1)
            return _("(binary data)");
        start = at + 8;
        length = be32(p + 4);
    } else if (head.size() == 8 && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0x08 && p[3] == 0x00) {
        // This layout's stored length counts its own 8-byte head: 108 means 100 bytes of text. A
        // length below 8 is taken as empty, as the subtraction would wrap.
        start = at + 8;
        length = le32(p + 4) >= 8 ? le32(p + 4) - 8 : 0;
    } else {
        terminated = true;
        length = memoSize_ - at;
    }
    // A damaged length cannot reach past the end of the file. The inner min keeps the subtraction
    // from wrapping when start itself lies beyond it.
    length = std::min<std::uint64_t>(length, memoSize_ - std::min(start, memoSize_));
    std::string bytes, piece;
    std::string text;
    if (!terminated) {
        // The length before the limit and before trimming, so a caller can tell that the text was
        // cut.
        if (whole)
            *whole = length;
        if (!readAt(memo_.get(), start,
                    static_cast<std::size_t>(std::min<std::uint64_t>(length, limit)), bytes))
            return {};
        // Trimmed as raw bytes, then decoded. One byte may become several in UTF-8, so the limit
        // is applied again to the result.
        text = decoder_->toUtf8(trimRight(bytes));
        cutText(text, limit);
        return text;
    }
    // Most memos are short: read a block at a time up to the end mark, or
    // one byte past the bound, which says it was cut.
    bool ended = false;
    // Goes on while bytes.size() equals the limit, since only a further byte or the end mark tells
    // a memo that just fits from one that was cut. With a limit of 100, a 5000-byte memo stops
    // after its first 4096-byte piece.
    while (bytes.size() <= limit && bytes.size() < length) {
        const std::size_t step = std::min<std::uint64_t>(4096, length - bytes.size());
        if (!readAt(memo_.get(), start + bytes.size(), step, piece) || piece.empty())
            break;
        const std::size_t end = piece.find('\x1A');
        // Without a mark, end is npos and the whole piece is appended.
        bytes.append(piece, 0, end);
        if (end != std::string::npos) {
            ended = true;
            break;
        }
    }
    // Running to the end of the file also ends a memo that has no mark.
    ended = ended || bytes.size() >= length;
    // 0 says that the length is unknown, because reading stopped before the end was found.
    if (whole)
        *whole = ended ? bytes.size() : 0;
    const bool cut = bytes.size() > limit;
    if (cut)
        bytes.resize(limit);
    // Blanks at a cut may stand in the middle of the text, so only a complete memo is trimmed.
    text = decoder_->toUtf8(cut ? bytes : std::string(trimRight(bytes)));
    cutText(text, limit);
    return text;
}

// Memo fields go through the memo file, the others through fieldText. `whole` is 0 unless a length
// is known, and for other fields it is the size of the text before cutting. An index past the
// fields gives an empty text.
std::string DbaseFile::cell(std::string_view record, std::size_t index, std::size_t limit,
                            std::uint64_t* whole) const {
    if (whole)
        *whole = 0;
    if (index >= fields_.size())
        return {};
    if (fields_[index].type == 'M') {
        const DbaseField& f = fields_[index];
        if (std::uint64_t{f.offset} + f.length > record.size())
            return {};
        // A four-byte field holds the block number in binary; other widths hold it as digits.
        return memoText(record.substr(f.offset, f.length), f.length == 4, limit, whole);
    }
    std::string text = fieldText(record, index);
    if (whole)
        *whole = text.size();
    cutText(text, limit);
    return text;
}

// A type whose width is not the expected one leaves the switch and is shown as plain text, so the
// fixed-size reads below stay inside the field. The caller must pass a valid index; cell checks
// it.
std::string DbaseFile::fieldText(std::string_view record, std::size_t index) const {
    const DbaseField& f = fields_[index];
    if (std::uint64_t{f.offset} + f.length > record.size())
        return {};
    const std::string_view raw = record.substr(f.offset, f.length);
    const auto* u = reinterpret_cast<const unsigned char*>(raw.data());
    const bool vfp = visualFoxPro();
    switch (f.type) {
        case 'N':
        case 'F':
            return decoder_->toUtf8(trimBoth(raw));
        case 'D': {
            const std::string_view d = trimBoth(raw);
            // "20240131" becomes "2024-01-31"; anything else, blanks included, is shown as stored.
            if (d.size() == 8 && allDigits(d))
                return std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2)) + "-" +
                       std::string(d.substr(6, 2));
            return decoder_->toUtf8(d);
        }
        case 'L': {
            const char c = raw.empty() ? ' ' : raw[0];
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
                return "T";
            if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
                return "F";
            // Neither true nor false has been entered, as with a blank or "?".
            return {};
        }
        case 'I':
            if (f.length == 4)
                return number(static_cast<std::int32_t>(le32(u)));
            break;
        case 'Y':
            if (f.length == 8) {
                // A count of ten-thousandths in 64 bits: 12345 is "1.2345" and -5 is "-0.0005".
                // The sign is written separately, since the integer part of -5 is 0 and would lose
                // it. Negating in unsigned arithmetic also covers the smallest value, which has no
                // positive counterpart.
                const auto value = static_cast<std::int64_t>(std::uint64_t{le32(u)} |
                                                             (std::uint64_t{le32(u + 4)} << 32));
                const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                          : static_cast<std::uint64_t>(value);
                char text[40];
                std::snprintf(text, sizeof text, "%s%llu.%04llu", value < 0 ? "-" : "",
                              static_cast<unsigned long long>(magnitude / 10000),
                              static_cast<unsigned long long>(magnitude % 10000));
                return text;
            }
            break;
        case 'T':
            if (f.length == 8) {
                // A Julian day number, then milliseconds since midnight: 45296000 is 12:34:56. Day
                // 0 is an empty value.
                const std::uint32_t day = le32(u), ms = le32(u + 4);
                if (day == 0)
                    return {};
                char clock[16];
                std::snprintf(clock, sizeof clock, " %02u:%02u:%02u", (ms / 3600000) % 24,
                              (ms / 60000) % 60, (ms / 1000) % 60);
                return julianDate(day) + clock;
            }
            break;
        case 'B':
            if (vfp && f.length == 8) {
                double value = 0;
                // Copied because the bytes in a record need not be aligned for a double. to_chars
                // writes the shortest text that reads back the same and ignores the locale's
                // decimal sign.
                std::memcpy(&value, raw.data(), 8);
                char text[64];
                auto [end, ec] = std::to_chars(text, text + sizeof text, value);
                return ec == std::errc() ? std::string(text, end) : std::string();
            }
            // Outside Visual FoxPro this type refers to binary data, as G and P do.
            [[fallthrough]];
        case 'G':
        case 'P':
            // Tells only whether there is a reference, blank or a binary 0 meaning none; the data
            // itself is not read.
            return trimBoth(raw).empty() || (f.length == 4 && le32(u) == 0) ? ""
                                                                            : _("(binary data)");
        default:
            break;
    }
    return decoder_->toUtf8(trimRight(raw));
}

// Decimals appear only when there are some: "N(10,2)" but "N(10)". A type without a case keeps its
// bare letter and width.
std::string DbaseFile::typeText(const DbaseField& f, bool vfp) {
    const std::string width =
        "(" + std::to_string(f.length) + (f.decimals ? "," + std::to_string(f.decimals) : "") + ")";
    switch (f.type) {
        case 'C':
            // TRANSLATORS: this and the words below are the kinds of dBASE
            // fields, shown after their letter and width: "C(10) character".
            return "C" + width + " " + _("character");
        case 'N':
            return "N" + width + " " + _("numeric");
        case 'F':
            return "F" + width + " " + _("float");
        case 'D':
            return std::string("D ") + _("date");
        case 'L':
            return std::string("L ") + _("logical");
        case 'M':
            return std::string("M ") + _("memo");
        case 'I':
            return std::string("I ") + _("integer");
        case 'Y':
            return std::string("Y ") + _("currency");
        case 'T':
            return std::string("T ") + _("date and time");
        case 'B':
            return std::string("B ") + (vfp ? _("double") : _("binary"));
        case 'G':
            return std::string("G ") + _("general");
        case 'P':
            return std::string("P ") + _("picture");
        default:
            return std::string(1, f.type) + width;
    }
}

// Must agree with fieldText on B, which is a number in Visual FoxPro and binary elsewhere. Types
// without a case, C and T among them, count as text.
CellKind DbaseFile::kindOf(const DbaseField& f, bool vfp) {
    switch (f.type) {
        case 'N':
        case 'F':
        case 'I':
        case 'Y':
            return CellKind::Number;
        case 'B':
            return vfp ? CellKind::Number : CellKind::Binary;
        case 'D':
            return CellKind::Date;
        case 'L':
            return CellKind::Logical;
        case 'M':
            return CellKind::Memo;
        case 'G':
        case 'P':
            return CellKind::Binary;
        default:
            return CellKind::Text;
    }
}

}  // namespace trovix
