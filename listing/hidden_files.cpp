// Ctrl+H: entries whose names begin with a dot shown or hidden in both
// lists at once, read again as F5 reads them, and the choice remembered for
// the next start.
#include <algorithm>

#include "form/methods.h"
#include "host/core/base/translate.h"
#include "host/core/paths/dospath.h"
#include "host/core/system/view_state.h"

namespace trovix::form {

namespace {

// The nearest directory at or above `entry` that lies in no hidden one, so
// that what the lists show, and OK hands back, is never out of sight.
std::string outsideHidden(const std::string& entry) {
    std::optional<DosPath> path = parseDosPath(entry);
    if (!path)
        return entry;
    const auto hidden = std::find_if(path->components.begin(), path->components.end(),
                                     [](const std::string& c) { return c.starts_with('.'); });
    if (hidden == path->components.end())
        return entry;
    path->components.erase(hidden, path->components.end());
    path->trailingSeparator = true;
    return formatDosPath(*path);
}

}  // namespace

void Methods::toggleHidden() {
    const bool show = !host_.settings().showHidden;
    host_.setShowHidden(show);
    std::string line = show ? _("Hidden files are shown.") : _("Hidden files are hidden.");
    const std::string here = Verzeichnis.value();
    const std::string to = show ? here : outsideHidden(here);
    if (!here.empty()) {
        if (to == here) {
            relistKeepingSelections(here);
        } else {
            doubleClickPathEntry(to);
            line = fill(_("Hidden files are hidden. {1} lies in a hidden directory; Trovix "
                          "moved to {2}."),
                        {here, to});
        }
    }
    if (!options_.viewStateFile.empty()) {
        if (Status kept = rememberShowHidden(options_.viewStateFile, show); !kept) {
            line += " ";
            line += fill(_("The choice cannot be remembered for the next start: {1}"),
                         {kept.error().message()});
        }
    }
    form_.message(line);
}

}  // namespace trovix::form
