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

constexpr const char* kOpenOp = N_("Cannot open table");
constexpr const char* kReadOp = N_("Cannot read table");
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kDescriptorSize = 32;

bool isVisualFoxPro(unsigned char version) {
    return version == 0x30 || version == 0x31 || version == 0x32;
}

}  // namespace

FileHandle::~FileHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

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

bool DbaseFile::hasMemoFields() const {
    for (const DbaseField& f : fields_) {
        if (f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && !visualFoxPro()))
            return true;
    }
    return false;
}

Result<std::unique_ptr<DbaseFile>> DbaseFile::open(FileHandle dbf, FileHandle memo,
                                                   std::optional<std::string> cpgText,
                                                   const std::string& subject) {
    auto notSound = [&](const std::string& why) {
        return Error{kOpenOp, subject, fill(_("not a sound dBASE table: {1}"), {why})};
    };
    std::unique_ptr<DbaseFile> file(new DbaseFile);
    file->subject_ = subject;
    const std::uint64_t size = sizeOf(dbf.get());
    std::string header;
    if (!readAt(dbf.get(), 0, kHeaderSize, header))
        return Error{kOpenOp, subject, std::strerror(errno)};
    if (!looksLikeDbase(header))
        return Error{kOpenOp, subject, _("neither an SQLite nor a dBASE table")};
    const auto* h = reinterpret_cast<const unsigned char*>(header.data());
    file->version_ = h[0];
    file->records_ = le32(h + 4);
    file->headerLength_ = le16(h + 8);
    file->recordLength_ = le16(h + 10);
    if (file->headerLength_ < kHeaderSize + 1 || file->headerLength_ > size)
        return notSound(fill(_("its header is {1} bytes long, the file {2}"),
                             {number(file->headerLength_), number(static_cast<long long>(size))}));
    if (file->recordLength_ < 2)
        return notSound(fill(_("its records are {1} bytes long"), {number(file->recordLength_)}));
    const std::uint64_t needed =
        file->headerLength_ + std::uint64_t{file->records_} * file->recordLength_;
    if (needed > size)
        return notSound(fill(_("its header claims {1} records of {2} bytes, more than the file "
                               "holds"),
                             {number(file->records_), number(file->recordLength_)}));
    if (file->records_ > static_cast<std::uint32_t>(INT_MAX))
        return notSound(_("more records than a table view can show"));

    // The code page: a .CPG file says it outright; else the language driver.
    std::string page = cpgText ? codePageOfCpg(*cpgText) : "";
    if (page.empty())
        page = codePageOfDriver(h[29]);
    if (!page.empty())
        file->decoder_ = TextDecoder::make(page);
    if (!file->decoder_)
        file->decoder_ = TextDecoder::make("CP437");
    if (!file->decoder_)
        return Error{kOpenOp, subject, _("no conversion from CP437 on this system")};

    std::string descriptors;
    if (!readAt(dbf.get(), kHeaderSize, file->headerLength_ - kHeaderSize, descriptors) ||
        descriptors.size() != file->headerLength_ - kHeaderSize)
        return Error{kOpenOp, subject, _("cannot read its header")};
    // Clipper and FoxPro keep the length of a long character field in two
    // bytes; other writers leave the second as they please, so one byte
    // is tried where two make the fields wider than the records.
    auto readFields = [&](bool wideCharacter) -> Status {
        file->fields_.clear();
        std::uint32_t offset = 1;  // after the deletion flag
        for (std::size_t at = 0;
             at + kDescriptorSize <= descriptors.size() && descriptors[at] != '\r';
             at += kDescriptorSize) {
            const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
            DbaseField field;
            std::string_view rawName(descriptors.data() + at, 11);
            rawName = rawName.substr(0, rawName.find('\0'));
            field.name = file->decoder_->toUtf8(trimBoth(rawName));
            field.type = static_cast<char>(d[11] >= 'a' && d[11] <= 'z' ? d[11] - 32 : d[11]);
            field.length = d[16];
            field.decimals = d[17];
            if (field.type == 'C') {
                field.length = wideCharacter ? le16(d + 16) : d[16];
                field.decimals = 0;
            }
            field.system = file->visualFoxPro() && (d[18] & 0x01);
            field.offset = offset;
            if (field.length == 0)
                return notSound(fill(_("its field {1} is 0 bytes wide"), {field.name}));
            offset += field.length;
            if (offset > file->recordLength_)
                return notSound(fill(_("its fields are wider than its {1}-byte records"),
                                     {number(file->recordLength_)}));
            file->fields_.push_back(std::move(field));
        }
        return {};
    };
    if (Status wide = readFields(true); !wide) {
        if (Status narrow = readFields(false); !narrow)
            return wide.error();
    }
    if (file->fields_.empty())
        return notSound(_("its header holds no fields"));

    // The memo file, where there is one and its header can be read.
    file->foxMemo_ = file->version_ == 0xF5 || file->version_ == 0xFB || file->visualFoxPro();
    file->memoSize_ = sizeOf(memo.get());
    std::string memoHeader;
    if (memo.get() >= 0 && readAt(memo.get(), 0, 32, memoHeader) && memoHeader.size() == 32) {
        const auto* m = reinterpret_cast<const unsigned char*>(memoHeader.data());
        if (file->foxMemo_) {
            file->memoBlock_ = (std::uint32_t{m[6]} << 8) | m[7];
            if (file->memoBlock_ == 0)
                file->memoBlock_ = 1;
        } else if (file->version_ == 0x8B || file->version_ == 0xCB) {
            const std::uint32_t block = le16(m + 20);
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
    count = std::min(count, records_ - first);
    const std::uint64_t at = headerLength_ + std::uint64_t{first} * recordLength_;
    if (!readAt(file_.get(), at, std::size_t{count} * recordLength_, out))
        return Error{kReadOp, subject_, std::strerror(errno)};
    out.resize(out.size() - out.size() % recordLength_);
    return {};
}

}  // namespace trovix
