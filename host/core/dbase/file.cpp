// Opening dBASE and FoxPro table files: their headers checked against
// their sizes, their records read.
#include "host/core/dbase/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/core/base/translate.h"
#include "host/core/dbase/bytes.h"
#include "host/core/text/text.h"

namespace trovix {

using namespace detail;

namespace {

// Turns an open table file into a checked description from which records can be read by number.
// open runs the steps in a fixed order: the header gives the version, the lengths and the decoder,
// the field descriptors need all three, and the memo layout depends on the version. The sizes in
// the header are compared with the file before they are used, and a contradiction comes back as an
// Error naming the table. readRecords then relies on those checks, but still notices a file that
// has shrunk since.
constexpr const char* kOpenOp = N_("Cannot open table");
constexpr const char* kReadOp = N_("Cannot read table");
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kDescriptorSize = 32;

bool isVisualFoxPro(unsigned char version) {
    return version == 0x30 || version == 0x31 || version == 0x32;
}

}  // namespace

// The handle owns its descriptor; a negative one means that it holds none.
FileHandle::~FileHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Closes the descriptor it held before taking the other's. The self check keeps it from closing
// the very one it is to keep.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

// The version byte alone would match many other files, so the month and day of the last update
// must be plausible as well. Zeros pass, for writers that leave the date blank. Input shorter than
// the header is refused before a byte is looked at.
bool looksLikeDbase(std::string_view first) {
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
            return "dBASE III";
    }
}

// B counts only outside Visual FoxPro, where it refers to the memo file; there it holds a double
// in the record itself.
bool DbaseFile::hasMemoFields() const {
    for (const DbaseField& f : fields_) {
        if (f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && !visualFoxPro()))
            return true;
    }
    return false;
}

Error DbaseFile::notSound(const std::string& why) const {
    return Error{kOpenOp, subject_, fill(_("not a sound dBASE table: {1}"), {why})};
}

// Takes over both handles: whichever step fails, they are closed when the parameters go, and the
// half-built object goes with its pointer. readHeader and readFields borrow the descriptor, which
// moves into the object only after both have succeeded.
Result<std::unique_ptr<DbaseFile>> DbaseFile::open(FileHandle dbf, FileHandle memo,
                                                   std::optional<std::string> cpgText,
                                                   const std::string& subject) {
    std::unique_ptr<DbaseFile> file(new DbaseFile);
    file->subject_ = subject;
    if (Status s = file->readHeader(dbf.get(), cpgText); !s)
        return s.error();
    if (Status s = file->readFields(dbf.get()); !s)
        return s.error();
    file->openMemo(std::move(memo));
    file->file_ = std::move(dbf);
    return file;
}

// The first 32 bytes: version, record count and the two lengths, checked
// against the file's size; then the code page its language driver names.
Status DbaseFile::readHeader(int dbf, const std::optional<std::string>& cpgText) {
    size_ = sizeOf(dbf);
    std::string header;
    // A file shorter than the header is no read error; it comes back short and looksLikeDbase
    // refuses it.
    if (!readAt(dbf, 0, kHeaderSize, header))
        return Error{kOpenOp, subject_, std::strerror(errno)};
    if (!looksLikeDbase(header))
        return Error{kOpenOp, subject_, _("neither an SQLite nor a dBASE table")};
    const auto* h = reinterpret_cast<const unsigned char*>(header.data());
    version_ = h[0];
    records_ = le32(h + 4);
    headerLength_ = le16(h + 8);
    recordLength_ = le16(h + 10);
    // The least is the 32 bytes read here and the byte that ends the field descriptors.
    if (headerLength_ < kHeaderSize + 1 || headerLength_ > size_)
        return notSound(fill(_("its header is {1} bytes long, the file {2}"),
                             {number(headerLength_), number(static_cast<long long>(size_))}));
    // One byte for the deletion flag and at least one for a field.
    if (recordLength_ < 2)
        return notSound(fill(_("its records are {1} bytes long"), {number(recordLength_)}));
    // Multiplied in 64 bits, since two header values could overflow 32. A 321-byte header and 1000
    // records of 50 bytes need 50321. A longer file is accepted.
    const std::uint64_t needed = headerLength_ + std::uint64_t{records_} * recordLength_;
    if (needed > size_)
        return notSound(fill(_("its header claims {1} records of {2} bytes, more than the file "
                               "holds"),
                             {number(records_), number(recordLength_)}));
    if (records_ > static_cast<std::uint32_t>(INT_MAX))
        return notSound(_("more records than a table view can show"));
    return chooseCodePage(cpgText, h[29]);
}

// A .CPG file says the code page outright; else the language driver byte;
// else CP437, the first PCs' own.
Status DbaseFile::chooseCodePage(const std::optional<std::string>& cpgText, unsigned char driver) {
    // An unrecognized .CPG text leaves the page empty and so falls through to the driver byte. A
    // page this system cannot convert leaves no decoder and ends at CP437 too.
    std::string page = cpgText ? codePageOfCpg(*cpgText) : "";
    if (page.empty())
        page = codePageOfDriver(driver);
    if (!page.empty())
        decoder_ = TextDecoder::make(page);
    if (!decoder_)
        decoder_ = TextDecoder::make("CP437");
    if (!decoder_)
        return Error{kOpenOp, subject_, _("no conversion from CP437 on this system")};
    return {};
}

// The field descriptors after the header, up to the 0x0D that ends them.
// Clipper and FoxPro keep the length of a long character field in two
// bytes; other writers leave the second as they please, so one byte is
// tried where two make the fields wider than the records.
Status DbaseFile::readFields(int dbf) {
    // Sized by the header length, which readHeader has found to be at least 33 and no more than
    // the file, so the subtraction cannot wrap.
    std::string descriptors;
    if (!readAt(dbf, kHeaderSize, headerLength_ - kHeaderSize, descriptors) ||
        descriptors.size() != headerLength_ - kHeaderSize)
        return Error{kOpenOp, subject_, _("cannot read its header")};
    if (Status wide = readFieldDescriptors(descriptors, true); !wide) {
        // When both readings fail, the error of the first is reported.
        if (Status narrow = readFieldDescriptors(descriptors, false); !narrow)
            return wide.error();
    }
    if (fields_.empty())
        return notSound(_("its header holds no fields"));
    return {};
}

// Fills fields_ from the start, so a second attempt keeps nothing of the first. It needs the
// decoder for the names and recordLength_ for the bound, both set by readHeader.
Status DbaseFile::readFieldDescriptors(const std::string& descriptors, bool wideCharacter) {
    fields_.clear();
    std::uint32_t offset = 1;  // after the deletion flag
    for (std::size_t at = 0; at + kDescriptorSize <= descriptors.size() && descriptors[at] != '\r';
         at += kDescriptorSize) {
        const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
        DbaseField field;
        std::string_view rawName(descriptors.data() + at, 11);
        // The name ends at its first NUL; without one, all 11 bytes count.
        rawName = rawName.substr(0, rawName.find('\0'));
        field.name = decoder_->toUtf8(trimBoth(rawName));
        // Raised to a capital, because the switches over the type know only capitals.
        field.type = static_cast<char>(d[11] >= 'a' && d[11] <= 'z' ? d[11] - 32 : d[11]);
        field.length = d[16];
        field.decimals = d[17];
        if (field.type == 'C') {
            // Bytes 10 and 5 make 5 * 256 + 10 = 1290 when read wide, and 10 when read narrow. The
            // second byte is otherwise the decimals, which a character field does not have.
            field.length = wideCharacter ? le16(d + 16) : d[16];
            field.decimals = 0;
        }
        field.system = visualFoxPro() && (d[18] & 0x01);
        field.offset = offset;
        // A field without width would take no room in the record, so the table is refused.
        if (field.length == 0)
            return notSound(fill(_("its field {1} is 0 bytes wide"), {field.name}));
        offset += field.length;
        // The offset now points behind the field. Fields of 10 and 8 bytes start at 1 and 11 and
        // need records of at least 19 bytes. Checking at each field also keeps the sum from
        // growing without bound.
        if (offset > recordLength_)
            return notSound(
                fill(_("its fields are wider than its {1}-byte records"), {number(recordLength_)}));
        fields_.push_back(std::move(field));
    }
    return {};
}

// The memo file, where there is one and its header can be read; its block
// size as its layout keeps it.
void DbaseFile::openMemo(FileHandle memo) {
    // Set even when no memo file is kept. On the early return below memo_ stays without a
    // descriptor, so memoText gives empty texts and the table still opens.
    foxMemo_ = version_ == 0xF5 || version_ == 0xFB || visualFoxPro();
    memoSize_ = sizeOf(memo.get());
    std::string memoHeader;
    if (memo.get() < 0 || !readAt(memo.get(), 0, 32, memoHeader) || memoHeader.size() != 32)
        return;
    const auto* m = reinterpret_cast<const unsigned char*>(memoHeader.data());
    if (foxMemo_) {
        // FoxPro stores this number high byte first, unlike the table's header. A size of 0 is
        // taken as 1, so that block numbers are byte offsets.
        memoBlock_ = (std::uint32_t{m[6]} << 8) | m[7];
        if (memoBlock_ == 0)
            memoBlock_ = 1;
    } else if (version_ == 0x8B || version_ == 0xCB) {
        // dBASE IV keeps its block size low byte first; a value below 32 is not believed and 512
        // is used. Other versions keep the block size the object started with.
        const std::uint32_t block = le16(m + 20);
        memoBlock_ = block >= 32 ? block : 512;
    }
    memo_ = std::move(memo);
}

// Replaces `out` with the raw records from `first` on, each recordLength_ bytes with its deletion
// flag in front. A start past the end is an empty success, and a count running past the end is
// shortened.
Status DbaseFile::readRecords(std::uint32_t first, std::uint32_t count, std::string& out) const {
    if (first >= records_) {
        out.clear();
        return {};
    }
    count = std::min(count, records_ - first);
    const std::uint64_t at = headerLength_ + std::uint64_t{first} * recordLength_;
    if (!readAt(file_.get(), at, std::size_t{count} * recordLength_, out))
        return Error{kReadOp, subject_, std::strerror(errno)};
    if (out.size() < std::size_t{count} * recordLength_) {
        // Cut short since it was opened: rows that are not there are not
        // shown as though the table ended.
        const std::uint64_t now = sizeOf(file_.get());
        // Counts the whole records still there: a 321-byte header, 50-byte records and 5321 bytes
        // leave 100. The min below keeps the message from claiming more than the header did,
        // should the file have grown again meanwhile.
        const std::uint64_t left = now > headerLength_ ? (now - headerLength_) / recordLength_ : 0;
        out.clear();
        return Error{kReadOp, subject_,
                     fill(_("the file was cut short since it was opened: it holds {1} of its {2} "
                            "records"),
                          {number(static_cast<long long>(std::min<std::uint64_t>(left, records_))),
                           number(records_)})};
    }
    return {};
}

}  // namespace trovix
