// The variables and event methods of the Trovix form, its page and its
// objects. Each method is written in the file of its subsystem.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "form/trovix_form.h"
#include "host/core/files/file_facts.h"
#include "host/core/files/filesystem.h"
#include "host/core/system/host.h"
#include "host/core/tables/tcursor.h"
#include "host/core/text/text.h"
#include "host/engine/form.h"

namespace trovix {
class ExternalLibrary;
}

namespace trovix::form {

using engine::EventInfo;
using engine::Object;

class Methods {
public:
    Methods(engine::Form& form, Host& host, FormOptions options);
    ~Methods();

    // The explicit table of (object, event, method) the engine checks at open.
    std::vector<engine::Binding> bindings();

    // Form #Formular1: start-up and sound.
    void formOpen(EventInfo& eventInfo);
    // Returns once the start-up sound has been asked for; it is asked for
    // off the window's thread.
    void waitForSound();
    // Lets a sound held back until the window's first paint begin.
    void startSound();

    // Page browseForm: start-up fill of the directory table.
    void pageOpen(EventInfo& eventInfo);
    // One item per drive, in the order of drives(); also when drives come
    // and go.
    void fillDrivesList();
    void sepDirs(const std::string& curr);
    void currPathOpen(EventInfo& eventInfo);
    // What the page's open and currPath's open do with the directory table,
    // done again once another program that held it at the start lets it go.
    void readDirectoryTableAgain();

    // Drive and path selection.
    void drivesListBoxMouseDouble(EventInfo& eventInfo);
    void pathsListBoxMouseDouble(EventInfo& eventInfo);
    void pathsListBoxMouseClick(EventInfo& eventInfo);
    // The path double-click's work for one chosen entry; also serves a
    // start directory given on the command line.
    void moveToPathEntry(const std::string& entry);
    // The path double-click on an entry, whatever chose it: a click, a
    // typed path, one level up, F5, a menu, a place, the command line. A
    // move that moveRefusal refuses changes nothing and says why: false.
    bool doubleClickPathEntry(const std::string& entry);
    // The page's open empties the file table, unless a move follows that
    // refills it.
    void emptyFileTable();
    // The one rule of every move: why the directory `dos` (with or without
    // its final '\') cannot be entered, as a status line naming it by
    // `named`, or nothing. A move enters only a directory that exists, on a
    // mapped drive; a path holding a NUL names none.
    std::optional<std::string> moveRefusal(std::string_view dos, std::string_view named) const;
    // The shown directory is gone: lists the directory that stands again at
    // its path, else moves to the nearest existing directory above where it
    // was on the disk, on whichever drive holds that. Where it went, or
    // nothing when no drive holds any.
    std::optional<std::string> leaveGoneDirectory();
    // Leaves it as leaveGoneDirectory does, and says so when it went elsewhere.
    void leaveGone(DirectoryGone how);
    // The drive list highlights the drive of Verzeichnis (nothing when it
    // names none), as every move leaves it.
    void showCurrentDrive();

    // Typed paths and one level up.
    Result<std::string> typedDirectory(const std::string& text) const;
    bool currPathCommit(const std::string& text);
    std::optional<std::string> currPathComplete(const std::string& text) const;
    void oneLevelUp();

    // The desktop's places, offered by the drive list's menu: each is
    // reached as a typed path would be; one that is gone is shown disabled.
    std::vector<engine::MenuEntry> placesMenu();
    void goToPlace(const std::string& typed);
    void goHome();
    void bookmarkHere();
    void forgetBookmark(const Bookmark& bookmark, const std::string& label);

    // A new folder in Verzeichnis, named in a dialog; the path list shows
    // it selected, and nothing else changes.
    void newFolder();
    // The path list for a stripped path: its ancestor chain and its
    // subdirectories, bound, its first entry selected.
    void fillPathList(const std::string& strippedPath);
    // Reads the directory of `entry` again as F5 does, the selections and
    // any text typed and left in a field kept where they still stand.
    void relistKeepingSelections(const std::string& entry);

    // Hidden entries shown or hidden in both lists, and remembered.
    void toggleHidden();

    // The right button's menus and the status line's details.
    std::vector<engine::MenuEntry> itemMenu(Object& list, long row);
    std::vector<engine::MenuEntry> pathMenu(long row, const std::string& entry);
    std::vector<engine::MenuEntry> fileMenu(long row, const std::string& name);
    void showPathDetails(const std::string& entry);
    void showFileDetails(const std::string& name);

    // File list.
    void files();
    // Told each time files() has built the list anew.
    std::function<void()> onListed;
    void dateitypOpen(EventInfo& eventInfo);
    void dateitypNewValue(EventInfo& eventInfo);
    // Why a typed pattern is refused, or nothing: a pattern names files of
    // the current directory, so it holds no '\' or '/', and it is no longer
    // than the longest path the host accepts.
    static std::optional<std::string> patternRefusal(std::string_view pattern);

    // Opening files by type.
    void dateilistboxMouseClick(EventInfo& eventInfo);
    void dateilistboxMouseDouble(EventInfo& eventInfo);

    // The Exit control and the OK button.
    void btnExitOpen(EventInfo& eventInfo);
    void btnExitMouseDown(EventInfo& eventInfo);
    void btnExitMouseUp(EventInfo& eventInfo);
    void btnExitMouseEnter(EventInfo& eventInfo);
    void btnExitMouseExit(EventInfo& eventInfo);
    void btnExitPushButton(EventInfo& eventInfo);
    void ToggleButton();
    void schalter3PushButton(EventInfo& eventInfo);

private:
    // Whatever a move does, and wherever it stops, the drive list shows
    // the drive it leaves the form in.
    class DriveShownAfter {
    public:
        explicit DriveShownAfter(Methods& methods) : methods_(methods) {}
        ~DriveShownAfter() { methods_.showCurrentDrive(); }
        DriveShownAfter(const DriveShownAfter&) = delete;
        DriveShownAfter& operator=(const DriveShownAfter&) = delete;

    private:
        Methods& methods_;
    };
    // How the subdirectory scan adds a row, and whether it takes the first
    // entry of the search as it comes.
    enum class ScanUse { StartUp, Drive };
    using AddRecord = bool (TCursor::*)();
    void scanSubdirectories(FileSystem& fs2, const std::string& pattern, ScanUse use,
                            const std::string& startPath);
    void addIfDirectory(FileSystem& fs2, AddRecord add);
    void scanRest(FileSystem& fs2, const std::string& pattern, AddRecord add);
    // The directory table's part of the page's open: filled when empty, and
    // bound to the path list.
    void openDirectoryTable();
    // currPath's open: the first row shown in `self` and in Verzeichnis.
    void showFirstDirectory(Object& self);
    void playwav(const std::string& datei);
    // What a move saw of its directory, for the details of its entry later.
    struct Listed {
        std::string entry;
        std::optional<DirStamp> stamp;
        long folders = 0, files = 0;
        std::string pattern;
    };
    void remember(const std::string& entry, const std::optional<DirStamp>& before, long chainRows);
    std::deque<Listed> listed_;  // newest first
    // The host directory the last move listed, for when it goes away.
    std::string shownHost_;
    void playOffThread(std::string library, std::optional<std::string> hostFile);

    engine::Form& form_;
    Host& host_;
    FormOptions options_;
    // The sound library, kept loaded: the sound may still be playing. Set
    // by the sound thread, touched elsewhere only after its join.
    std::shared_ptr<ExternalLibrary> playwave_;
    // Joined at the latest as the form goes (declared after playwave_, so
    // destroyed before it), so nothing of the sound runs after the form.
    std::jthread sound_;
    // A sound asked for before the window let it begin.
    std::optional<std::optional<std::string>> heldSound_;
    bool soundStarted_ = false;

    // Objects the methods name, looked up once when the form opens.
    Object& drivesList;
    Object& pathsList;
    Object& Dateilist;
    Object& currPath;
    Object& Verzeichnis;
    Object& Dateityp;
    Object& Anleitung;
    Object& btnUp;
    Object& btnDn;
    Object& btnExit;

public:
    // Form variables and constant.
    engine::FormHandle ThisForm;
    std::string Datei;
    static constexpr const char* aliasverz = ":Ostrel:";

    // Set while the form opens for a move that follows at once.
    bool moveFollows = false;

    // Page variables.
    TCursor dirsTC;
    StringArray comps;
    std::string newDirectory;
    long Num = 0;

    // btnExit's variable.
    bool btnToggleOk = false;
};

}  // namespace trovix::form
