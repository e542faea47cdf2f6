// Trovix's own texts in the user's language, from gettext's catalogue
// "trovix"; the form's own texts never pass through here.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace trovix {

// Takes the user's language from the environment as gettext does
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and the catalogues from
// `localeDir`, the installation's share/locale. Until it is called, and
// where a catalogue lacks a text, texts stay English.
void useCatalogues(const std::string& localeDir);

// The language of the catalogue in use ("de"), or "" while texts stay
// English: what the toolkit's own texts should follow.
std::string catalogueLanguage();

// The catalogue's text for `english`, or `english` itself when the user's
// language has none. Mark every text of Trovix's own with it, whole
// sentences only, so that a translator sees what a part belongs to.
const char* _(const char* english);

// The catalogue's form of a text that counts `n` things, as the user's
// language inflects it: `one` and `many` are the English ("{1} file",
// "{1} files"), filled with fill() afterwards.
const char* _n(const char* one, const char* many, unsigned long n);

// Marks a text for the catalogue where it is written, when it is looked
// up with _() only where it is shown: an Error's operation, a constant.
constexpr const char* N_(const char* english) {
    return english;
}

// `text` with "{1}", "{2}", ... replaced by the parts in that order, so
// that a translation may place them where its language wants them. A
// number with no part stays as written.
std::string fill(std::string_view text, std::initializer_list<std::string_view> parts);

}  // namespace trovix
