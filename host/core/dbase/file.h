// dBASE III, III+ and IV, FoxBASE, FoxPro and Visual FoxPro table files,
// read record by record from an open descriptor, with their memo files.
// Every length and offset of the header is checked against the file's size
// before it is used: nothing is read past either file's end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/base/result.h"
#include "host/core/grid/grid.h"
#include "host/core/text/codepage.h"

namespace trovix {

// A descriptor owned; closed at the end.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

struct DbaseField {
    std::string name;  // UTF-8
    char type = 'C';
    std::uint32_t length = 0;
    std::uint8_t decimals = 0;
    std::uint32_t offset = 0;  // in the record, after the deletion flag
    bool system = false;       // Visual FoxPro's own columns (_NullFlags)
};

// True when the first bytes of a file can begin a dBASE table (a known
// version byte, a plausible date of last change).
bool looksLikeDbase(std::string_view firstBytes);

class DbaseFile {
public:
    // Reads and checks the header of `dbf`. `memo` may be closed (no memo
    // file); `cpgText` is the text of a .CPG file beside it, if any.
    static Result<std::unique_ptr<DbaseFile>> open(FileHandle dbf, FileHandle memo,
                                                   std::optional<std::string> cpgText,
                                                   const std::string& subject);

    std::string kind() const;  // "dBASE III", "FoxPro"...
    const std::string& subject() const { return subject_; }
    const std::vector<DbaseField>& fields() const { return fields_; }
    std::uint32_t recordCount() const { return records_; }
    std::uint32_t recordLength() const { return recordLength_; }
    const std::string& codePage() const { return decoder_->codePage(); }
    bool hasMemoFields() const;
    bool hasMemoFile() const { return memo_.get() >= 0; }

    // Records [first, first + count) one after the other into `out`; an
    // Error when the file no longer holds them all (cut short since it was
    // opened), never fewer records.
    Status readRecords(std::uint32_t first, std::uint32_t count, std::string& out) const;
    static bool isDeleted(std::string_view record) { return !record.empty() && record[0] == '*'; }
    // The text of one field of a record read above, in UTF-8: dates as
    // YYYY-MM-DD, logicals as T or F, memo fields as their memo's text. At
    // most `limit` bytes of whole characters; `whole`, if given, gets the
    // whole length in bytes (of a memo: as stored; 0 when not known).
    std::string cell(std::string_view record, std::size_t field, std::size_t limit = kCellLimit,
                     std::uint64_t* whole = nullptr) const;
    static constexpr std::size_t kCellLimit = 64 * 1024;
    static std::string typeText(const DbaseField& field, bool visualFoxPro);
    static CellKind kindOf(const DbaseField& field, bool visualFoxPro);
    bool visualFoxPro() const;

private:
    DbaseFile() = default;
    // The steps of open(), each checking what it reads against the file.
    Status readHeader(int dbf, const std::optional<std::string>& cpgText);
    Status chooseCodePage(const std::optional<std::string>& cpgText, unsigned char driver);
    Status readFields(int dbf);
    Status readFieldDescriptors(const std::string& descriptors, bool wideCharacter);
    void openMemo(FileHandle memo);
    Error notSound(const std::string& why) const;

    std::string fieldText(std::string_view record, std::size_t field) const;
    std::string memoText(std::string_view reference, bool binaryReference, std::size_t limit,
                         std::uint64_t* whole) const;

    FileHandle file_, memo_;
    std::string subject_;
    unsigned char version_ = 0;
    std::uint32_t records_ = 0, headerLength_ = 0, recordLength_ = 0;
    std::uint64_t size_ = 0;  // of the file when opened
    std::uint64_t memoSize_ = 0;
    std::uint32_t memoBlock_ = 512;
    bool foxMemo_ = false;  // .FPT layout, else .DBT
    std::vector<DbaseField> fields_;
    std::unique_ptr<TextDecoder> decoder_;
};

}  // namespace trovix
