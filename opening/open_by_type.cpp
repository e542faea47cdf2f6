// Opening a file of the file list by its type: host documents, programs,
// the system files, win.ini associations and the fallback viewer.
#include <array>

#include "form/methods.h"

#include "host/core/base/translate.h"

namespace trovix::form {

namespace {

using Document = engine::FrontEnd::Document;

bool isOneOf(const std::string& text, std::initializer_list<const char*> choices) {
    for (const char* choice : choices) {
        if (equalsIgnoringCase(text, choice)) {
            return true;
        }
    }
    return false;
}

// The words of an association's command, a double-quoted word kept whole
// so that a program path with spaces stays one word.
std::vector<std::string> commandWords(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

}  // namespace

void Methods::dateilistboxMouseClick(EventInfo& eventInfo) {
    // A click where the list offers no file names none to start.
    if (eventInfo.target().value().empty()) {
        return;
    }
    Anleitung.setValue("To start the file " + eventInfo.target().value() + " Doubleclick it!");
    showFileDetails(eventInfo.target().value());
}

void Methods::dateilistboxMouseDouble(EventInfo& eventInfo) {
    const std::string name = eventInfo.target().value();
    // A double-click where the list offers no file chooses nothing to open.
    if (name.empty()) {
        return;
    }
    const std::string path = Verzeichnis.value() + name;
    const std::string windowsDir = host_.windowsDir();
    const std::string systemDir = host_.windowsSystemDir();

    if (isOneOf(name, {"CONFIG.SYS", "AUTOEXEC.BAT", "WIN.INI", "SYSTEM.INI"})) {
        if (host_.isFile(systemDir + "\\sysedit.exe")) {
            host_.execute(systemDir + "\\sysedit.exe");
            return;
        }
        form_.msgInfo("Huch !", "Could not find sysedit in the windows - directory");
    }

    // The name is the file's own, not a pattern: a `*` or `?` in it must not
    // find another file, nor take that file's extension.
    if (!host_.exists(path)) {
        form_.msgInfo("Error", "File does not exist");
        return;
    }
    const std::string extension = splitFullFileName(path).ext;
    const std::string tostart = subStr(extension, 2, size(extension));

    if (isOneOf(tostart, {"FSL", "FDL"})) {
        form_.openDocument(Document::Form, path);
    } else if (isOneOf(tostart, {"DB", "DBF"})) {
        form_.openDocument(Document::TableView, path);
    } else if (isOneOf(tostart, {"RSL", "RDL"})) {
        form_.openDocument(Document::Report, path);
    } else if (isOneOf(tostart, {"LSL", "LDL"})) {
        form_.openDocument(Document::Library, path);
    } else if (isOneOf(tostart, {"EXE", "BAT", "PIF"})) {
        host_.execute(path);
    } else {
        const std::string association =
            host_.readProfileString(windowsDir + "\\win.ini", "Extensions", tostart);
        if (isBlank(association)) {
            if (host_.isFile(windowsDir + "\\trovix.exe")) {
                host_.execute(windowsDir + "\\trovix.exe", {path});
            } else {
                form_.msgInfo("I'm sorry", "No executable for this file");
            }
            return;
        }
        // Any NUL, even one in the part that is cut off, means the line is
        // not what it seems: nothing runs.
        if (association.find('\0') != std::string::npos) {
            host_.report(Error{N_("Cannot start"),
                               fill(_("the program for .{1} in win.ini"), {tostart}),
                               _("its text holds a NUL byte")});
            return;
        }
        // The command is what stands before the "^" placeholder; the file's
        // path follows it as an argument of its own, whatever it holds.
        const long caret = search(association, "^");
        const std::string command =
            trim(caret > 0 ? subStr(association, 1, caret - 1) : association);
        std::vector<std::string> words = commandWords(command);
        if (words.empty()) {
            form_.msgInfo("I'm sorry", "No executable for this file");
            return;
        }
        const std::string program = words.front();
        std::vector<std::string> args(words.begin() + 1, words.end());
        args.push_back(path);
        host_.execute(program, args);
    }
}

}  // namespace trovix::form
