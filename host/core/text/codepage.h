// Text of old files in their code page, to UTF-8: the code pages a dBASE
// language driver byte or a .CPG file names, and a decoder for them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace trovix {

// The code page a dBASE language driver byte stands for, as iconv names it
// ("CP850"); "" for 0 and bytes that name none.
std::string codePageOfDriver(unsigned char driver);
// The code page the text of a .CPG file names: "1252", "ANSI 1252",
// "UTF-8", "8859_1"...; "" when it names none that iconv knows.
std::string codePageOfCpg(std::string_view text);

// Bytes in one code page to UTF-8. A single-byte code page goes through a
// table made once; others through iconv. Bytes that are no character come
// out as U+FFFD, NUL bytes are dropped.
class TextDecoder {
public:
    // nullptr when iconv does not know `codePage`.
    static std::unique_ptr<TextDecoder> make(const std::string& codePage);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    const std::string& codePage() const { return codePage_; }
    std::string toUtf8(std::string_view bytes) const;

private:
    TextDecoder() = default;
    std::string codePage_;
    bool singleByte_ = false;
    std::array<std::array<char, 4>, 256> table_{};  // UTF-8 of each byte, NUL-padded
    void* iconv_ = nullptr;                         // iconv_t, multi-byte code pages only
};

}  // namespace trovix
