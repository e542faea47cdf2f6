// The directory table's start-up fill, its two building blocks (the ancestor
// chain and the subdirectory scan) and the chosen path's first showing.
#include "form/methods.h"

namespace trovix::form {

void Methods::pageOpen(EventInfo& eventInfo) {
    if (eventInfo.isPreFilter()) {
        return;
    }
    Num = 0;
    newDirectory = ":Arbeit:";

    fillDrivesList();
    openDirectoryTable();

    // The move's refill replaces the file table in one transaction of its
    // own; emptying it first would cost a second commit and its syncs.
    if (!moveFollows) {
        emptyFileTable();
    }
}

void Methods::emptyFileTable() {
    dirsTC.open(std::string(aliasverz) + "files.db");
    dirsTC.empty();
    dirsTC.close();
}

void Methods::openDirectoryTable() {
    dirsTC.open(std::string(aliasverz) + "DIRS.DB");
    if (dirsTC.isEmpty()) {
        dirsTC.edit();
        const std::string currentPath = host_.workingDir() + "\\";
        currPath.setValue(currentPath);
        sepDirs(currentPath);
        const std::string nextDown = currentPath + "*.*";
        FileSystem fs2(host_);
        scanSubdirectories(fs2, nextDown, ScanUse::StartUp, currentPath);
        dirsTC.endEdit();
    }
    // A move that follows at once binds the list to the rows it writes;
    // the old rows would be read only to be replaced.
    if (!moveFollows) {
        pathsList.setDataSource(std::string("[") + aliasverz + "dirs.directory]");
    }
    dirsTC.close();
}

void Methods::readDirectoryTableAgain() {
    openDirectoryTable();
    showFirstDirectory(currPath);
}

void Methods::fillDrivesList() {
    FileSystem fs(host_);
    const std::string drives = fs.drives();
    const long nDrives = size(drives);
    drivesList.list().setCount(nDrives);
    for (long i = 1; i <= nDrives; ++i) {
        drivesList.list().setSelection(i);
        drivesList.list().setValue(subStr(drives, i, 1));
    }
}

void Methods::sepDirs(const std::string& curr) {
    breakApart(curr, comps, "\\");
    const std::size_t cSize = comps.size();
    std::string thisParentDir;
    if (cSize > 1) {
        for (std::size_t i = 1; i <= cSize - 1; ++i) {
            thisParentDir += comps[i] + "\\";
            dirsTC.insertRecord();
            dirsTC.setField("directory", thisParentDir);
        }
    }
}

void Methods::scanSubdirectories(FileSystem& fs2, const std::string& pattern, ScanUse use,
                                 const std::string& startPath) {
    const AddRecord add =
        use == ScanUse::StartUp ? &TCursor::insertRecord : &TCursor::insertAfterRecord;
    if (!fs2.findFirst(pattern)) {
        return;
    }
    if (use == ScanUse::StartUp) {
        std::string fullFileName = fs2.fullName();
        if (subStr(fullFileName, size(fullFileName), 1) != "\\") {
            fullFileName += "\\";
        }
        if (fullFileName != startPath) {
            addIfDirectory(fs2, add);
        }
    } else {
        addIfDirectory(fs2, add);
    }
    scanRest(fs2, pattern, add);
}

void Methods::scanRest(FileSystem& fs2, const std::string& pattern, AddRecord add) {
    while (fs2.findNext(pattern)) {
        addIfDirectory(fs2, add);
    }
}

// The normal handling of one search entry. NOTE: the search has already
// followed links to learn each entry's type, so that answers isDir for the
// entry without another trip to the disk per entry.
// Most entries are files: the type is asked first, and only a directory's
// full name is made.
void Methods::addIfDirectory(FileSystem& fs2, AddRecord add) {
    const DirEntry* entry = fs2.current();
    if (!entry || !entry->isDir) {
        return;
    }
    std::string fullFileName = fs2.fullName();
    if (subStr(fullFileName, size(fullFileName), 1) != "\\") {
        fullFileName += "\\";
    }
    (dirsTC.*add)();
    dirsTC.setField("directory", fullFileName);
}

void Methods::currPathOpen(EventInfo& eventInfo) {
    showFirstDirectory(eventInfo.target());
}

void Methods::showFirstDirectory(Object& self) {
    TCursor tc(host_);
    tc.open(":Ostrel:dirs.db");
    tc.home();
    self.setValue(tc.field("directory"));
    Verzeichnis.setValue(self.value());
    tc.close();
    showCurrentDrive();
}

}  // namespace trovix::form
