// The desktop's places in the drive list's menu: home, the user
// directories, the GTK bookmarks and the drives, each reached as a typed
// path is; and bookmarks added (Ctrl+D) and removed there.
#include "form/methods.h"
#include "host/core/base/translate.h"

namespace trovix::form {

namespace {

// A host directory as a typed path: the final '/' keeps blanks that end
// its name from being trimmed as typing around a path is.
std::string typedHostDir(const std::string& path) {
    return path.ends_with('/') ? path : path + "/";
}

}  // namespace

std::vector<engine::MenuEntry> Methods::placesMenu() {
    const Places read = readPlaces(options_.desktop);
    if (read.problem)
        form_.message(fill(_("The places cannot all be shown: {1}"), {read.problem->message()}));
    // A place is entered only where it is a directory on a drive now.
    auto reachable = [this](const std::string& path) {
        return isDirectoryNow(path) && host_.toDos(path).has_value();
    };
    std::vector<engine::MenuEntry> menu;
    std::vector<engine::MenuEntry> removals;
    bool bookmarks = false;
    for (const Place& place : read.places) {
        if (place.kind == Place::Kind::Bookmark && !bookmarks) {
            menu.emplace_back();
            bookmarks = true;
        }
        const bool home = place.kind == Place::Kind::Home;
        menu.emplace_back(
            home ? std::string(_("Home")) : place.label,
            [this, typed = typedHostDir(place.path)] { goToPlace(typed); }, reachable(place.path),
            home ? "Alt+Home" : "");
        if (place.bookmark) {
            removals.emplace_back(place.label + "  " + place.path,
                                  [this, bookmark = *place.bookmark, label = place.label] {
                                      forgetBookmark(bookmark, label);
                                  });
        }
    }
    if (!menu.empty())
        menu.emplace_back();
    for (const auto& [letter, root] : host_.driveMap().entries()) {
        menu.emplace_back(
            std::string(1, letter) + ":  " + root,
            [this, typed = std::string(1, letter) + ":\\"] { goToPlace(typed); },
            isDirectoryNow(root));
    }
    if (!options_.desktop.home.empty()) {
        menu.emplace_back();
        menu.emplace_back(
            _("Bookmark this directory"), [this] { bookmarkHere(); },
            host_.toHost(Verzeichnis.value()).has_value(), "Ctrl+D");
        const bool any = !removals.empty();
        menu.push_back(engine::MenuEntry::opening(_("Remove bookmark"), std::move(removals), any));
    }
    return menu;
}

// The typed path's own route, so that a place obeys every rule a typed
// path does, and a refusal reads the same.
void Methods::goToPlace(const std::string& typed) {
    currPathCommit(typed);
}

void Methods::goHome() {
    goToPlace(options_.desktop.home.empty() ? std::string("~")
                                            : typedHostDir(options_.desktop.home));
}

void Methods::bookmarkHere() {
    const std::string here = Verzeichnis.value();
    const auto hostDir = here.empty() ? std::nullopt : host_.toHost(here);
    if (!hostDir) {
        form_.message(_("There is no current directory to bookmark."));
        return;
    }
    if (options_.desktop.home.empty())
        return;
    const Result<bool> added = addBookmark(options_.desktop, *hostDir);
    if (!added) {
        form_.message(fill(_("The bookmark cannot be added: {1}"), {added.error().message()}));
    } else if (*added) {
        form_.message(fill(_("Bookmarked {1}."), {here}));
    } else {
        form_.message(fill(_("{1} is bookmarked already."), {here}));
    }
}

void Methods::forgetBookmark(const Bookmark& bookmark, const std::string& label) {
    const Result<bool> removed = removeBookmark(options_.desktop, bookmark);
    if (!removed) {
        form_.message(fill(_("The bookmark cannot be removed: {1}"), {removed.error().message()}));
    } else if (*removed) {
        form_.message(fill(_("Removed the bookmark {1}."), {label}));
    } else {
        form_.message(fill(_("The bookmark {1} was removed already."), {label}));
    }
}

}  // namespace trovix::form
