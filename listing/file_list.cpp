// The file list: rebuilt from the current directory and the pattern, and
// the pattern field that asks for it.
#include <climits>

#include "form/methods.h"

#include "host/core/base/translate.h"

namespace trovix::form {

namespace {

// The field may hold several patterns separated by ';' ("*.txt; *.md"), as
// file dialogs take them: blanks around each are dropped, empty ones too.
std::vector<std::string> patternPieces(std::string_view field) {
    std::vector<std::string> pieces;
    for (;;) {
        const auto end = field.find(';');
        std::string_view piece = field.substr(0, end);
        const auto first = piece.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            piece = piece.substr(first, piece.find_last_not_of(" \t") - first + 1);
            pieces.emplace_back(piece);
        }
        if (end == std::string_view::npos)
            return pieces;
        field.remove_prefix(end + 1);
    }
}

constexpr const char* kNoPattern = N_("No file is listed: the pattern field holds no pattern");

}  // namespace

void Methods::files() {
    // One search for all the patterns: a file that several match is listed
    // once, in its place among the others.
    const std::vector<std::string> patterns = patternPieces(Dateityp.value());
    TCursor FilesTc(host_);
    FilesTc.open(std::string(aliasverz) + "files.db");
    FilesTc.empty();
    FilesTc.edit();
    FileSystem fs(host_);
    if (patterns.empty())
        form_.message(_(kNoPattern));
    else
        form_.withdraw(_(kNoPattern));
    if (!patterns.empty() && fs.findFirst(Verzeichnis.value(), patterns)) {
        do {
            // A directory is kept out by its own type, not by its name: a file
            // SUB.TXT beside a directory SUB is still a file.
            const DirEntry* entry = fs.current();
            if (!entry || entry->isDir) {
                continue;
            }
            // The full name split gives the entry's own name back as its
            // name part and extension, and an empty name part only for an
            // empty name: the name is stored as the search found it.
            if (entry->name.empty()) {
                continue;
            }
            FilesTc.insertRecord();
            FilesTc.setField("Files", entry->name);
        } while (fs.findNext());
    }
    FilesTc.endEdit();
    FilesTc.close();
    Dateilist.setDataSource("[:Ostrel:files.files]");
    if (onListed)
        onListed();
}

std::optional<std::string> Methods::patternRefusal(std::string_view pattern) {
    // PATH_MAX counts the final NUL.
    constexpr std::size_t kLongestPath = PATH_MAX - 1;
    if (pattern.size() > kLongestPath) {
        return fill(_("The pattern of {1} bytes is refused: a pattern is at most {2} bytes, the "
                      "longest path there is"),
                    {std::to_string(pattern.size()), std::to_string(kLongestPath)});
    }
    const auto separator = pattern.find_first_of("\\/");
    if (separator != std::string_view::npos) {
        return fill(_("The pattern {1} is refused: it holds {2}, but a pattern names files of the "
                      "current directory"),
                    {pattern, std::string(1, pattern[separator])});
    }
    return std::nullopt;
}

void Methods::dateitypOpen(EventInfo& eventInfo) {
    eventInfo.target().setValue("*.*");
}

void Methods::dateitypNewValue(EventInfo&) {
    if (Num == 0) {
        return;
    }
    files();
}

}  // namespace trovix::form
