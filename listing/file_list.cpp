// The file list: rebuilt from the current directory and the pattern, and
// the pattern field that asks for it.
#include "form/methods.h"

namespace trovix::form {

void Methods::files() {
    const std::string ToSearch = Verzeichnis.value() + Dateityp.value();
    TCursor FilesTc(host_);
    FilesTc.open(std::string(aliasverz) + "files.db");
    FilesTc.empty();
    FilesTc.edit();
    FileSystem fs(host_);
    if (fs.findFirst(ToSearch)) {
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
