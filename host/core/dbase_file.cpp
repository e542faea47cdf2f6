// Reading dBASE and FoxPro table files and their memo files.
#include "host/core/dbase_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/core/text.h"

namespace trovix {

namespace {

// Opens a dBASE or FoxPro table, checks its header, and turns raw record bytes into UTF-8 cell
// text. open() fills in the record layout, the decoder and the memo block size, and the later
// calls rely on these without checking them again. readRecords() fetches whole records by
// position. cell() then cuts one field out of such a record by its stored offset and formats it by
// type letter, going through memoText() when the field only refers to the memo file. Reads use
// pread, so no file position is shared between calls.
constexpr const char* kOpenOp = "Cannot open table";
constexpr const char* kReadOp = "Cannot read table";
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kDescriptorSize = 32;
// A memo beyond this is shown cut off; a cell is no place for more.
constexpr std::uint64_t kMemoCap = 64 * 1024;

// Bytes are combined one by one, so the result depends neither on the host's byte order nor on the
// alignment of p. The caller must have two bytes there.
std::uint32_t le16(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}
std::uint32_t le32(const unsigned char* p) {
    return le16(p) | (le16(p + 2) << 16);
}
// FoxPro memo files store their block headers with the high byte first, unlike the numbers in the
// table itself.
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Reads up to `size` bytes at `offset`, retrying interrupted and short reads.
bool readAt(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    // False means a real read error, with errno still set for the caller's message. Reaching the
    // end of the file is a success with a shorter `out`, so a caller that needs an exact size must
    // compare it.
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // End of file: without this break the loop would spin, since `done` would stop growing.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

std::uint64_t sizeOf(int fd) {
    struct stat st {};
    // A closed descriptor counts as size 0, so open() can ask for the memo's size without first
    // testing whether there is a memo.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string_view trimRight(std::string_view s) {
    // Fields are padded with spaces or with NULs depending on the writer, so both count as
    // padding.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

std::string_view trimBoth(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    return s;
}

bool allDigits(std::string_view s) {
    // Empty text is not a number: a blank memo reference or date must not pass as digits.
    if (s.empty())
        return false;
    for (char c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

std::string number(long long value) {
    return std::to_string(value);
}

// Days since the Julian epoch to YYYY-MM-DD (the proleptic Gregorian calendar).
std::string julianDate(std::int64_t jd) {
    // The count is shifted to start in a March, so that a leap day falls at the end of its year
    // and month lengths follow one formula. Then b is the century, d the year in it, e the day of
    // that year and m the month from March = 0. Day 2451545 gives b = 67, d = 99, e = 306, m = 10,
    // which is 2000-01-01.
    std::int64_t a = jd + 32044;
    std::int64_t b = (4 * a + 3) / 146097;
    std::int64_t c = a - 146097 * b / 4;
    std::int64_t d = (4 * c + 3) / 1461;
    std::int64_t e = c - 1461 * d / 4;
    std::int64_t m = (5 * e + 2) / 153;
    const int day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    // Months 10 and 11 are January and February, which belong to the next calendar year; m / 10 is
    // 1 just for them and corrects both month and year.
    const int month = static_cast<int>(m + 3 - 12 * (m / 10));
    const long long year = b * 100 + d - 4800 + m / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", year, month, day);
    return text;
}

bool isVisualFoxPro(unsigned char version) {
    return version == 0x30 || version == 0x31 || version == 0x32;
}

}  // namespace

FileHandle::~FileHandle() {
    // A negative number marks an empty handle, which is what release() leaves behind after a move.
    if (fd_ >= 0)
        ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Assigning a handle to itself would otherwise close the descriptor and then keep its dead
    // number, to be closed a second time later.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

bool looksLikeDbase(std::string_view first) {
    // The full fixed header is required, not just the bytes tested here, so open() can read on up
    // to byte 31 once this has passed.
    if (first.size() < kHeaderSize)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(first.data());
    switch (p[0]) {
        case 0x02:
        case 0x03:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x43:
        case 0x63:
        case 0x83:
        case 0x8B:
        case 0xCB:
        case 0xF5:
        case 0xFB:
            break;
        default:
            return false;
    }
    // Bytes 2 and 3 are the month and day of the last change. Zero passes, so a table with a blank
    // date is still accepted.
    return p[2] <= 12 && p[3] <= 31;
}

bool DbaseFile::visualFoxPro() const {
    return isVisualFoxPro(version_);
}

std::string DbaseFile::kind() const {
    switch (version_) {
        case 0x02:
        case 0xFB:
            return "FoxBASE";
        case 0x30:
        case 0x31:
        case 0x32:
            return "Visual FoxPro";
        case 0xF5:
            return "FoxPro";
        case 0x43:
        case 0x63:
        case 0x8B:
        case 0xCB:
            return "dBASE IV";
        default:
            // Of the version bytes looksLikeDbase() lets through, 0x03 and 0x83 end up here. A
            // version added there needs a case here too, or it is called dBASE III.
            return "dBASE III";
    }
}

bool DbaseFile::hasMemoFields() const {
    for (const DbaseField& f : fields_) {
        // Type B refers to a memo block except in Visual FoxPro, where it is a double held in the
        // record itself.
        if (f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && !visualFoxPro()))
            return true;
    }
    return false;
}

Result<std::unique_ptr<DbaseFile>> DbaseFile::open(FileHandle dbf, FileHandle memo,
                                                   std::optional<std::string> cpgText,
                                                   const std::string& subject) {
    auto notSound = [&](const std::string& why) {
        return Error{kOpenOp, subject, "not a sound dBASE table: " + why};
    };
    // Both handles were passed by value, so any early return below closes them; they move into the
    // object only once they are accepted.
    std::unique_ptr<DbaseFile> file(new DbaseFile);
    file->subject_ = subject;
    const std::uint64_t size = sizeOf(dbf.get());
    std::string header;
    if (!readAt(dbf.get(), 0, kHeaderSize, header))
        return Error{kOpenOp, subject, std::strerror(errno)};
    if (!looksLikeDbase(header))
        return Error{kOpenOp, subject, "neither an SQLite nor a dBASE table"};
    const auto* h = reinterpret_cast<const unsigned char*>(header.data());
    file->version_ = h[0];
    file->records_ = le32(h + 4);
    file->headerLength_ = le16(h + 8);
    file->recordLength_ = le16(h + 10);
    // The extra byte is for the mark that ends the field list. The lower bound also keeps the
    // subtraction of kHeaderSize further down from wrapping.
    if (file->headerLength_ < kHeaderSize + 1 || file->headerLength_ > size)
        return notSound("its header is " + number(file->headerLength_) + " bytes long, the file " +
                        number(static_cast<long long>(size)));
    // The smallest record is a deletion flag and one byte of data. This also rules out a zero
    // length, by which readRecords() divides.
    if (file->recordLength_ < 2)
        return notSound("its records are " + number(file->recordLength_) + " bytes long");
    // Worked out in 64 bits, as the product can exceed 32. With three fields the header takes 32 +
    // 3 * 32 + 1 = 129 bytes, so ten records of 50 bytes need a file of at least 629.
    const std::uint64_t needed =
        file->headerLength_ + std::uint64_t{file->records_} * file->recordLength_;
    if (needed > size)
        return notSound("its header claims " + number(file->records_) + " records of " +
                        number(file->recordLength_) + " bytes, more than the file holds");
    if (file->records_ > static_cast<std::uint32_t>(INT_MAX))
        return notSound("more records than a table view can show");

    // The code page: a .CPG file says it outright; else the language driver.
    std::string page = cpgText ? codePageOfCpg(*cpgText) : "";
    if (page.empty())
        page = codePageOfDriver(h[29]);
    if (!page.empty())
        file->decoder_ = TextDecoder::make(page);
    // Reached when neither source names a page, or when no decoder can be made for the page named.
    // Field names are decoded below, so the decoder has to exist before the field list is read.
    if (!file->decoder_)
        file->decoder_ = TextDecoder::make("CP437");
    if (!file->decoder_)
        return Error{kOpenOp, subject, "no conversion from CP437 on this system"};

    std::string descriptors;
    if (!readAt(dbf.get(), kHeaderSize, file->headerLength_ - kHeaderSize, descriptors) ||
        descriptors.size() != file->headerLength_ - kHeaderSize)
        return Error{kOpenOp, subject, "cannot read its header"};
    std::uint32_t offset = 1;  // after the deletion flag
    // The list ends at a carriage return, or where no full descriptor is left. Visual FoxPro keeps
    // other data after that mark, which must not be taken for fields.
    for (std::size_t at = 0; at + kDescriptorSize <= descriptors.size() && descriptors[at] != '\r';
         at += kDescriptorSize) {
        const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
        DbaseField field;
        std::string_view rawName(descriptors.data() + at, 11);
        // The name ends at its first NUL; what follows within the 11 bytes is not part of it.
        rawName = rawName.substr(0, rawName.find('\0'));
        field.name = file->decoder_->toUtf8(trimBoth(rawName));
        // Type letters are folded to capitals here, so the switches on the type need test capitals
        // only.
        field.type = static_cast<char>(d[11] >= 'a' && d[11] <= 'z' ? d[11] - 32 : d[11]);
        field.length = d[16];
        field.decimals = d[17];
        // Clipper and FoxPro keep the length of long character fields in
        // two bytes.
        if (field.type == 'C') {
            // Byte 17 is the high half of the length here, not a count of decimals: bytes 44 and 1
            // give 44 + 256 = 300.
            field.length = le16(d + 16);
            field.decimals = 0;
        }
        field.system = file->visualFoxPro() && (d[18] & 0x01);
        field.offset = offset;
        // With zero widths refused, each field moves the offset on by at least one byte.
        if (field.length == 0)
            return notSound("its field " + field.name + " is 0 bytes wide");
        offset += field.length;
        // Checked after each field, so the sum stays small and cannot wrap, and each stored field
        // lies inside the record. Narrower fields are accepted: the sum may fall short of the
        // record length.
        if (offset > file->recordLength_)
            return notSound("its fields are wider than its " + number(file->recordLength_) +
                            "-byte records");
        file->fields_.push_back(std::move(field));
    }
    if (file->fields_.empty())
        return notSound("its header holds no fields");

    // The memo file, where there is one and its header can be read.
    file->foxMemo_ = file->version_ == 0xF5 || file->version_ == 0xFB || file->visualFoxPro();
    file->memoSize_ = sizeOf(memo.get());
    std::string memoHeader;
    // A memo file that is too short or unreadable does not fail the table. The handle is then not
    // kept, hasMemoFile() is false and memo cells come out empty.
    if (memo.get() >= 0 && readAt(memo.get(), 0, 32, memoHeader) && memoHeader.size() == 32) {
        const auto* m = reinterpret_cast<const unsigned char*>(memoHeader.data());
        if (file->foxMemo_) {
            file->memoBlock_ = (std::uint32_t{m[6]} << 8) | m[7];
            // A block size of 0 would send each reference to the start of the file; with 1,
            // references are plain byte offsets.
            if (file->memoBlock_ == 0)
                file->memoBlock_ = 1;
        } else if (file->version_ == 0x8B || file->version_ == 0xCB) {
            const std::uint32_t block = le16(m + 20);
            // Sizes under 32 are taken as not set and replaced by 512, which is also the fixed
            // block size of the older .DBT files that skip both branches.
            file->memoBlock_ = block >= 32 ? block : 512;
        }
        file->memo_ = std::move(memo);
    }
    file->file_ = std::move(dbf);
    return file;
}

Status DbaseFile::readRecords(std::uint32_t first, std::uint32_t count, std::string& out) const {
    if (first >= records_) {
        out.clear();
        return {};
    }
    // The test above keeps this subtraction from wrapping, and first + count is never formed, as
    // that sum could overflow.
    count = std::min(count, records_ - first);
    const std::uint64_t at = headerLength_ + std::uint64_t{first} * recordLength_;
    if (!readAt(file_.get(), at, std::size_t{count} * recordLength_, out))
        return Error{kReadOp, subject_, std::strerror(errno)};
    out.resize(out.size() - out.size() % recordLength_);
    return {};
}

std::string DbaseFile::memoText(std::string_view reference, bool binaryReference) const {
    std::uint64_t block = 0;
    if (binaryReference) {
        // The four-byte form is a binary block number; the other form is decimal text padded with
        // blanks.
        if (reference.size() != 4)
            return {};
        block = le32(reinterpret_cast<const unsigned char*>(reference.data()));
    } else {
        reference = trimBoth(reference);
        if (!allDigits(reference))
            return {};
        // A number too large for 64 bits leaves `block` at 0, which the next test treats as no
        // memo.
        std::from_chars(reference.data(), reference.data() + reference.size(), block);
    }
    // Block 0 holds the memo file's own header, so a reference to it means the field is empty.
    if (block == 0 || memo_.get() < 0)
        return {};
    const std::uint64_t at = block * memoBlock_;
    if (at >= memoSize_)
        return {};
    std::string head;
    if (!readAt(memo_.get(), at, 8, head))
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    std::uint64_t start = at, length = 0;
    bool terminated = false;  // ends at 0x1A, as dBASE III writes it
    if (foxMemo_) {
        if (head.size() < 8)
            return {};
        // In the FoxPro layout type 1 marks text; other types are not shown as characters.
        if (be32(p) != 1)
            return "(binary data)";
        start = at + 8;
        // Here the length counts the text alone, without the eight bytes of the block header.
        length = be32(p + 4);
    } else if (head.size() == 8 && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0x08 && p[3] == 0x00) {
        start = at + 8;
        // dBASE IV counts its eight header bytes in the length, so a stored 28 means 20 bytes of
        // text. A value below 8 gives an empty memo instead of wrapping round.
        length = le32(p + 4) >= 8 ? le32(p + 4) - 8 : 0;
    } else {
        terminated = true;
        length = memoSize_ - at;
    }
    // The stored length is only a claim, so it is cut to what the file holds after `start` and to
    // the cap. The inner min keeps the subtraction at 0 when the block header is the last thing in
    // the file.
    length = std::min<std::uint64_t>({length, memoSize_ - std::min(start, memoSize_), kMemoCap});
    std::string bytes, piece;
    if (!terminated) {
        if (!readAt(memo_.get(), start, static_cast<std::size_t>(length), bytes))
            return {};
        return decoder_->toUtf8(trimRight(bytes));
    }
    // Most memos are short: read a block at a time up to the end mark.
    while (bytes.size() < length) {
        const std::size_t step = std::min<std::uint64_t>(4096, length - bytes.size());
        if (!readAt(memo_.get(), start + bytes.size(), step, piece) || piece.empty())
            break;
        const std::size_t end = piece.find('\x1A');
        // With no end mark `end` is npos, and the whole piece is appended.
        bytes.append(piece, 0, end);
        if (end != std::string::npos)
            break;
    }
    return decoder_->toUtf8(trimRight(bytes));
}

std::string DbaseFile::cell(std::string_view record, std::size_t index) const {
    if (index >= fields_.size())
        return {};
    const DbaseField& f = fields_[index];
    // Guards against a record shorter than the layout, such as one the caller has cut; the cell is
    // then empty.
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
            // Only eight digits are rearranged, so 20240131 becomes 2024-01-31. Anything else is
            // shown as it stands.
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
            // Blank and '?' mean not set, which differs from false.
            return {};
        }
        case 'I':
            if (f.length == 4)
                return number(static_cast<std::int32_t>(le32(u)));
            // A width that does not fit the type leaves the switch and is shown as plain text,
            // here and for the types below.
            break;
        case 'Y':
            if (f.length == 8) {
                const auto value = static_cast<std::int64_t>(std::uint64_t{le32(u)} |
                                                             (std::uint64_t{le32(u + 4)} << 32));
                // Currency is a whole number of ten-thousandths. The sign is handled apart because
                // -5 / 10000 is 0 and would lose it: -5 gives -0.0005. Negating as unsigned also
                // works for the lowest 64-bit value.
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
                // The first half is a Julian day number, the second the milliseconds since
                // midnight: 45296000 gives 12:34:56. Day 0 is an empty value.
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
                std::memcpy(&value, raw.data(), 8);
                char text[64];
                auto [end, ec] = std::to_chars(text, text + sizeof text, value);
                return ec == std::errc() ? std::string(text, end) : std::string();
            }
            [[fallthrough]];
        case 'G':
        case 'P':
            // A blank or zero reference means there is no object, so the cell stays empty.
            return trimBoth(raw).empty() || (f.length == 4 && le32(u) == 0) ? "" : "(binary data)";
        case 'M':
            return memoText(raw, f.length == 4);
        default:
            break;
    }
    // Only trailing padding goes: leading spaces in a character field are part of its value.
    return decoder_->toUtf8(trimRight(raw));
}

std::string DbaseFile::typeText(const DbaseField& f, bool vfp) {
    const std::string width =
        "(" + std::to_string(f.length) + (f.decimals ? "," + std::to_string(f.decimals) : "") + ")";
    switch (f.type) {
        case 'C':
            return "C" + width + " character";
        case 'N':
            return "N" + width + " numeric";
        case 'F':
            return "F" + width + " float";
        case 'D':
            return "D date";
        case 'L':
            return "L logical";
        case 'M':
            return "M memo";
        case 'I':
            return "I integer";
        case 'Y':
            return "Y currency";
        case 'T':
            return "T date and time";
        case 'B':
            return vfp ? "B double" : "B binary";
        case 'G':
            return "G general";
        case 'P':
            return "P picture";
        default:
            return std::string(1, f.type) + width;
    }
}

CellKind DbaseFile::kindOf(const DbaseField& f, bool vfp) {
    // Must agree with what cell() returns for each type, above all for B, which is a number in
    // Visual FoxPro and binary data elsewhere.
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
