// Code pages of dBASE files and their conversion to UTF-8 through iconv.
#include "host/core/text/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/core/text/text.h"

namespace trovix {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

iconv_t handleOf(void* h) {
    return static_cast<iconv_t>(h);
}

// Valid UTF-8 kept, each byte of anything else (overlong forms,
// surrogates, beyond U+10FFFF, cut-off sequences) a U+FFFD; NULs dropped.
std::string cleanUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            if (c)
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte fixes the length. C0 and C1 could only begin overlong forms and F5 upwards
        // would pass U+10FFFF, so they get 0, as does a stray continuation byte.
        const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                              : c >= 0xE0 && c <= 0xEF ? 3
                              : c >= 0xF0 && c <= 0xF4 ? 4
                                                       : 0;
        // The length check comes first, so the loops below never read past the end of the input.
        bool ok = n > 0 && i + n <= in.size();
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        // Only the second byte can reveal these cases: E0 9F and F0 8F would be overlong, ED A0
        // would start the surrogates at U+D800, and F4 90 would be U+110000.
        if (ok && n >= 3) {
            const auto d = static_cast<unsigned char>(in[i + 1]);
            ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0) &&
                 !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (ok) {
            out.append(in.substr(i, n));
            i += n;
        } else {
            // Moving on by one byte, not n, lets a valid character right after a broken one
            // survive: E2 82 41 gives two U+FFFD and then "A".
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

}  // namespace

// The language driver bytes that name each code page.
struct DriverPage {
    const char* page;
    std::initializer_list<unsigned char> drivers;
};
const DriverPage kDriverPages[] = {
    {"CP437", {0x01, 0x09, 0x0B, 0x0D, 0x0F, 0x11, 0x15, 0x18, 0x19, 0x1B}},
    {"CP850", {0x02, 0x0A, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x1A, 0x1D, 0x25, 0x37}},
    {"CP1252", {0x03, 0x57, 0x58, 0x59}},
    {"MACINTOSH", {0x04}},
    {"CP865", {0x08, 0x17, 0x66}},
    {"CP932", {0x13, 0x7B}},
    {"CP863", {0x1C, 0x6C}},
    {"CP852", {0x1F, 0x22, 0x23, 0x40, 0x64, 0x87}},
    {"CP860", {0x24}},
    {"CP866", {0x26, 0x65}},
    {"CP936", {0x4D, 0x7A}},
    {"CP949", {0x4E, 0x79}},
    {"CP950", {0x4F, 0x78}},
    {"CP874", {0x50, 0x7C}},
    {"CP861", {0x67}},
    {"CP737", {0x6A, 0x86}},
    {"CP857", {0x6B, 0x88}},
    {"CP1255", {0x7D}},
    {"CP1256", {0x7E}},
    {"MAC-CYRILLIC", {0x96}},
    {"MAC-CENTRALEUROPE", {0x97}},
    {"CP1250", {0xC8}},
    {"CP1251", {0xC9}},
    {"CP1254", {0xCA}},
    {"CP1253", {0xCB}},
    {"CP1257", {0xCC}},
};

// Gives the iconv name from the table, or an empty string for a byte that no row lists, such as
// 0x00.
std::string codePageOfDriver(unsigned char driver) {
    for (const DriverPage& p : kDriverPages)
        for (unsigned char d : p.drivers)
            if (d == driver)
                return p.page;
    return "";
}

// Turns the first line of the text into a name iconv can open, or an empty string. "ANSI 1252"
// becomes "1252" and then "CP1252"; "8859_1" and "88591" both become "ISO-8859-1".
std::string codePageOfCpg(std::string_view text) {
    std::string name = toUpperAscii(trim(text.substr(0, text.find_first_of("\r\n"))));
    if (name.rfind("ANSI ", 0) == 0 || name.rfind("OEM ", 0) == 0)
        name = trim(name.substr(name.find(' ')));
    bool digits = !name.empty();
    for (char c : name)
        digits = digits && isAsciiDigit(c);
    // The order matters: "65001" and "88591" are all digits too, and would get the "CP" prefix if
    // that case were tested first.
    if (name == "UTF8" || name == "65001")
        name = "UTF-8";
    else if (name.rfind("8859", 0) == 0 && name.size() > 4)
        name = "ISO-8859-" + name.substr(name[4] == '_' || name[4] == '-' ? 5 : 4);
    else if (digits)
        name = "CP" + name;
    if (name.empty())
        return "";
    // Opened only to learn whether this iconv knows the name; the handle is closed again at once.
    iconv_t probe = iconv_open("UTF-8", name.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1))
        return "";
    iconv_close(probe);
    return name;
}

// Returns null when iconv can't open the page. Otherwise it tries all 256 bytes one at a time, and
// either fills a lookup table or keeps the iconv handle for toUtf8.
std::unique_ptr<TextDecoder> TextDecoder::make(const std::string& codePage) {
    iconv_t h = iconv_open("UTF-8", codePage.c_str());
    if (h == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    std::unique_ptr<TextDecoder> d(new TextDecoder);
    d->codePage_ = codePage;
    // A code page is single-byte when no byte alone is the start of a longer
    // character.
    bool single = codePage != "UTF-8";
    for (int b = 0; b < 256 && single; ++b) {
        // Returns the handle to its initial state, so that nothing left from the previous byte
        // affects this one.
        iconv(h, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char* inp = &in;
        std::size_t inLeft = 1;
        char* out = d->table_[static_cast<std::size_t>(b)].data();
        std::size_t outLeft = 4;
        if (iconv(h, &inp, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            // EINVAL means an incomplete sequence, so this byte leads a longer character and the
            // table can't serve. Other failures only mark this one byte as U+FFFD.
            if (errno == EINVAL)
                single = false;
            else
                std::memcpy(d->table_[static_cast<std::size_t>(b)].data(), kReplacement, 3);
        }
    }
    // A NUL yields no output, matching cleanUtf8.
    d->table_[0] = {};
    d->singleByte_ = single;
    // The table now does all the work, so the handle can go; otherwise the decoder owns it until
    // its destructor runs.
    if (single)
        iconv_close(h);
    else
        d->iconv_ = h;
    return d;
}

TextDecoder::~TextDecoder() {
    if (iconv_)
        iconv_close(handleOf(iconv_));
}

std::string TextDecoder::toUtf8(std::string_view bytes) const {
    if (codePage_ == "UTF-8")
        return cleanUtf8(bytes);
    std::string out;
    if (singleByte_) {
        out.reserve(bytes.size());
        for (char c : bytes) {
            const auto& utf8 = table_[static_cast<unsigned char>(c)];
            for (char u : utf8) {
                // Entries shorter than four bytes end at the first zero.
                if (!u)
                    break;
                out += u;
            }
        }
        return out;
    }
    iconv_t h = handleOf(iconv_);
    // The handle is reused across calls, so shift state left by an earlier string must be cleared
    // first.
    iconv(h, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buffer(bytes.size() * 4 + 8);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = iconv(h, &in, &inLeft, &o, &outLeft);
        // Done before looking at the result, because iconv may have converted a good stretch
        // before it stopped at an error.
        out.append(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
        if (r != static_cast<std::size_t>(-1))
            break;
        // The output so far is already saved and iconv has advanced the input, so the next round
        // goes on with an empty buffer.
        if (errno == E2BIG)
            continue;
        out += kReplacement;
        if (errno == EINVAL)  // a character cut off at the end
            break;
        // Skips just the offending byte and tries again from the next one.
        ++in;
        --inLeft;
    }
    // Drops NULs here as well, so the multi-byte path follows the same rule as the other two.
    return cleanUtf8(out);
}

}  // namespace trovix
