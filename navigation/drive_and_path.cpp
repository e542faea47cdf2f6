// Moving between drives and directories: the drive double-click, the path
// double-click and the path click.
#include "form/methods.h"

namespace trovix::form {

void Methods::drivesListBoxMouseDouble(EventInfo&) {
    // NOTE: a move searches its directory twice, for the path list and for
    // the file list; under one scope the directory is read once.
    ListingScope listings;
    const std::string letter = drivesList.list().value();
    // With no drive chosen there is nowhere to go; ":\" would name no drive.
    if (isBlank(letter)) {
        Num = Num + 1;
        return;
    }
    const DriveShownAfter driveShown(*this);
    const std::string newDrive = letter + ":\\";
    // A drive without its medium is no place to be either.
    if (std::optional<std::string> refused = moveRefusal(newDrive, newDrive)) {
        form_.message(*refused);
        return;
    }
    Num = Num + 1;
    const auto before = dirStamp(host_.toHost(newDrive).value_or(""));
    shownHost_ = host_.toHost(newDrive).value_or("");
    Verzeichnis.setValue(newDrive);
    FileSystem fs(host_);
    fs.setDir(newDrive);
    newDirectory = fs.getDrive() + fs.getDir();
    currPath.setValue(newDirectory);
    const std::string currentPath = newDirectory;

    dirsTC.open(std::string(aliasverz) + "dirs.db");
    dirsTC.empty();
    dirsTC.edit();
    const std::string nextDown = currentPath + "*.*";
    FileSystem fs2(host_);
    scanSubdirectories(fs2, nextDown, ScanUse::Drive, currentPath);
    dirsTC.endEdit();

    pathsList.setDataSource(std::string("[") + aliasverz + "dirs.directory]");
    pathsList.list().setSelection(1);
    // NOTE: dirsTC stays open on the directory table until the next method
    // that opens it.
    files();
    remember(newDrive, before, 0);
}

void Methods::pathsListBoxMouseDouble(EventInfo&) {
    doubleClickPathEntry(pathsList.list().value());
}

bool Methods::doubleClickPathEntry(const std::string& entry) {
    // A double-click where the list offers no entry moves nowhere: the
    // current directory stays, so OK never hands back an empty one.
    if (entry.empty()) {
        Num = Num + 1;
        return true;
    }
    const DriveShownAfter driveShown(*this);
    // An entry kept from before may name a directory that has gone since.
    if (std::optional<std::string> refused = moveRefusal(entry, entry)) {
        form_.message(*refused);
        return false;
    }
    Num = Num + 1;
    moveToPathEntry(entry);
    return true;
}

void Methods::moveToPathEntry(const std::string& entry) {
    ListingScope listings;  // one read of the directory, as in the drive double-click
    const auto before = dirStamp(host_.toHost(entry).value_or(""));
    shownHost_ = host_.toHost(entry).value_or("");
    newDirectory = entry;
    Verzeichnis.setValue(newDirectory);
    currPath.setValue(newDirectory);
    newDirectory = subStr(newDirectory, 1, size(newDirectory) - 1);
    fillPathList(newDirectory);
    files();
    Dateilist.list().setSelection(1);
    remember(entry, before, static_cast<long>(comps.size()) - 1);
}

void Methods::fillPathList(const std::string& strippedPath) {
    FileSystem fs(host_);
    FileSystem fs2(host_);
    fs.setDir(strippedPath);
    fs2.setDir(strippedPath);
    const std::string currentPath = strippedPath;

    dirsTC.open(std::string(aliasverz) + "DIRS.DB");
    dirsTC.empty();
    dirsTC.edit();
    sepDirs(currentPath);
    const std::string nextDown = currentPath + "\\*.*";
    if (fs2.findFirst(nextDown)) {
        std::string fullFileName = fs2.fullName();
        if (fullFileName == strippedPath) {
            // The first entry stands for the directory itself. Just below a
            // drive root the chain's only row is the root: write it again.
            long loc = search(strippedPath, "\\");
            if (loc > 0) {
                const std::string temp = subStr(strippedPath, loc + 1, size(strippedPath) - loc);
                loc = search(temp, "\\");
            }
            if (loc == 0) {
                fullFileName = fs2.getDrive() + "\\";
                dirsTC.setField("directory", fullFileName);
            }
        } else {
            if (subStr(fullFileName, size(fullFileName), 1) != "\\") {
                fullFileName += "\\";
            }
            const DirEntry* first = fs2.current();
            if (first && first->isDir) {
                dirsTC.setField("directory", fullFileName);
            }
        }
        scanRest(fs2, nextDown, &TCursor::insertRecord);
    }
    dirsTC.endEdit();

    pathsList.setDataSource(std::string("[") + aliasverz + "dirs.directory]");
    pathsList.list().setSelection(1);
    dirsTC.close();
}

void Methods::pathsListBoxMouseClick(EventInfo& eventInfo) {
    // As with the double-click, a click where the list offers no entry
    // leaves the chosen path as it was.
    if (eventInfo.target().value().empty()) {
        return;
    }
    newDirectory = eventInfo.target().value();
    currPath.setValue(newDirectory);
    showPathDetails(newDirectory);
}

void Methods::showCurrentDrive() {
    const std::string here = Verzeichnis.value();
    const std::string letter = here.size() >= 2 && here[1] == ':' ? here.substr(0, 1) : "";
    long at = 0;
    const auto& drives = *drivesList.list().items();
    for (std::size_t i = 0; i < drives.size() && !letter.empty(); ++i) {
        if (equalsIgnoringCase(drives[i], letter))
            at = static_cast<long>(i) + 1;
    }
    drivesList.list().setSelection(at);
}

}  // namespace trovix::form
