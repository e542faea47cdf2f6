// The Trovix form put together: its objects, its variables and the table
// of event methods bound to them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/core/desktop/places.h"
#include "host/core/system/event_loop.h"
#include "host/core/base/result.h"
#include "host/core/system/settings.h"
#include "host/engine/form.h"

namespace trovix {
class Host;
}

namespace trovix::form {

class Methods;
class LiveUpdates;

// How the directory the form shows went away.
enum class DirectoryGone { Removed, Unmounted };

struct FormOptions {
    // The playwave library's absolute path; nothing: no start-up sound.
    std::optional<std::string> playwaveLibrary;
    // Loading the library competes with the window for the loader and the
    // memory map; so a window holds the sound back until it has been painted
    // and then calls startSound.
    bool soundAfterPaint = false;
    // With the host's event loop the lists follow changes on disk.
    EventLoop* events = nullptr;
    // With a mount table too ("/proc/self/mountinfo"), the drives follow the
    // volumes mounted besides the configured drives.
    std::optional<std::string> mountTable{};
    DriveMap configuredDrives{};
    // Where the desktop keeps its places (home, user directories, GTK
    // bookmarks); with no home, there are none to offer.
    DesktopFiles desktop{};
    // Where the view is remembered between runs (hidden entries shown or
    // not); "": nothing is remembered.
    std::string viewStateFile{};
};

class TrovixForm {
public:
    // Loads the objects and checks the method bindings; a bad binding is an
    // Error with its message.
    static Result<std::unique_ptr<TrovixForm>> create(Host& host, engine::FrontEnd& frontEnd,
                                                      FormOptions options);
    ~TrovixForm();

    engine::Form& engineForm() { return *form_; }
    // The form's variables, for tests and the front end's diagnostics.
    Methods& methods() { return *methods_; }
    // Delivers open to the form, its page and its objects.
    void open();
    // Returns once the start-up sound has been asked for: the library is
    // loaded and called off the window's thread, and joined at the latest
    // when the form is destroyed.
    void waitForSound();
    // Lets a sound held back by soundAfterPaint begin.
    void startSound();
    // Closes the tables the form's cursors still hold, committing what
    // they keep, for a process about to end without destroying the form.
    void closeTables();
    // Moves to a directory as a double-click on it in the path list would.
    void moveTo(const std::string& dosDir);
    // F5: the shown directory read again; when it is gone, to the nearest
    // directory above it that exists, as when the lists see it go.
    void refresh();
    // open, then moveTo: the path list is bound once, to the new listing,
    // and the rows the move replaces are never read into it.
    void openAndMoveTo(const std::string& dosDir);
    // What keeps the lists current; nullptr without an event loop.
    LiveUpdates* liveUpdates() { return live_.get(); }

private:
    TrovixForm() = default;
    std::unique_ptr<engine::Form> form_;
    std::unique_ptr<Methods> methods_;
    std::unique_ptr<LiveUpdates> live_;  // goes first: it watches through the methods
};

}  // namespace trovix::form
