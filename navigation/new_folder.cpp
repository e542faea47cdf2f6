// A new folder in the current directory: named in a dialog that refuses
// what cannot be made, then shown selected in the path list. Verzeichnis,
// the pattern and the file list stay as they were.
#include <algorithm>

#include "form/methods.h"
#include "host/core/base/translate.h"
#include "host/core/files/new_folder.h"

namespace trovix::form {

void Methods::newFolder() {
    const std::string here = Verzeichnis.value();
    const auto hostDir = here.empty() ? std::nullopt : host_.toHost(here);
    if (!hostDir || !isDirectoryNow(*hostDir)) {
        form_.message(_("There is no current directory to make a folder in."));
        return;
    }
    std::string made;
    const bool done =
        form_.askText(_("New folder"), fill(_("Name of the new folder in {1}:"), {here}),
                      _("New Folder"), [&](const std::string& name) {
                          std::optional<std::string> refused = makeFolder(*hostDir, name);
                          if (!refused)
                              made = name;
                          return refused;
                      });
    if (!done)
        return;
    // NOTE: the path list is filled afresh, but for the directory shown;
    // the file list is not rebuilt, so its rows and selection stay.
    fillPathList(subStr(here, 1, size(here) - 1));
    const std::string entry = here + made + "\\";
    const auto& items = *pathsList.list().items();
    const auto at = std::find(items.begin(), items.end(), entry);
    if (at == items.end()) {
        form_.message(fill(_("Made the folder {1}. It is hidden, as its name begins with a dot; "
                             "Ctrl+H shows hidden files."),
                           {entry}));
        return;
    }
    pathsList.list().setSelection(static_cast<long>(at - items.begin()) + 1);
    form_.dispatch(engine::EventKind::MouseClick, form_.object("pathsListBox"));
    form_.message(fill(_("Made the folder {1}."), {entry}));
}

}  // namespace trovix::form
