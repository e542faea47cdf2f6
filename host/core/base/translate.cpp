// Translation lookups and the filling of their placeholders.
#include "host/core/base/translate.h"

#include <libintl.h>

#include <clocale>

#include <vector>

namespace trovix {

namespace {
// Binds each lookup to one gettext domain, so that other libraries' catalogues do not mix with
// this one. useCatalogues sets the process's locale and the directory later lookups depend on, and
// asks for UTF-8 whatever charset the locale names. fill works on the text after its lookup and
// translates nothing itself.
constexpr const char* kDomain = "trovix";
}

void useCatalogues(const std::string& localeDir) {
    std::setlocale(LC_ALL, "");
    ::bindtextdomain(kDomain, localeDir.c_str());
    ::bind_textdomain_codeset(kDomain, "UTF-8");
}

std::string catalogueLanguage() {
    // The catalogue's header is the translation of the empty text.
    static constexpr char kHeaderId[] = "";
    const std::string_view header = ::dgettext(kDomain, kHeaderId);
    constexpr std::string_view kField = "\nLanguage: ";
    // The newline put in front lets the field match on the header's first line too.
    const std::string lines = "\n" + std::string(header);
    const std::size_t at = lines.find(kField);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + kField.size();
    // Without a closing newline the count is huge, and substr stops at the end.
    return lines.substr(start, lines.find('\n', start) - start);
}

const char* _(const char* english) {
    return ::dgettext(kDomain, english);
}

const char* _n(const char* one, const char* many, unsigned long n) {
    return ::dngettext(kDomain, one, many, n);
}

std::string fill(std::string_view text, std::initializer_list<std::string_view> parts) {
    std::vector<std::string_view> part(parts);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            std::size_t close = text.find('}', i + 1);
            // Accepts one to three characters between the braces, which keeps n below 1000.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
                std::size_t n = 0;
                bool digits = true;
                for (std::size_t j = i + 1; j < close; ++j) {
                    if (text[j] < '0' || text[j] > '9')
                        digits = false;
                    else
                        n = n * 10 + static_cast<std::size_t>(text[j] - '0');
                }
                // Otherwise only the brace is copied and the scan goes on behind it: "{x{1}}"
                // still gets its part.
                if (digits && n >= 1 && n <= part.size()) {
                    out += part[n - 1];
                    // Resumes behind the closing brace, so braces inside a part are not filled
                    // again.
                    i = close;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace trovix
