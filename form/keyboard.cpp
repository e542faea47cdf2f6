// The form's keys, given to the engine by object names.
#include "form/keyboard.h"

#include "form/methods.h"
#include "form/trovix_form.h"
#include "host/engine/form.h"

namespace trovix::form {

Status bindKeys(TrovixForm& trovix) {
    engine::KeyMap keys;
    keys.focusOrder = {"drivesList", "pathsList", "Dateilist", "currPath", "Dateityp"};
    keys.firstFocus = "pathsList";
    keys.cancel = "btnExit";
    // The Exit picture underlines its x; OK is pressed by its one letter.
    keys.altKeys = {{'O', "#Schalter3"}, {'X', "btnExit"}};
    keys.refresh = [&trovix] { trovix.refresh(); };
    keys.up = [&trovix] { trovix.methods().oneLevelUp(); };
    engine::Form& form = trovix.engineForm();
    Methods& m = trovix.methods();
    keys.shortcuts = {
        {"Alt+Home", [&m] { m.goHome(); }},
        {"Ctrl+D", [&m] { m.bookmarkHere(); }},
        {"Ctrl+H", [&m] { m.toggleHidden(); }},
        {"Ctrl+L", [&form] { form.selectText(form.object("currPath")); }},
        {"Ctrl+Shift+N", [&m] { m.newFolder(); }},
    };
    return trovix.engineForm().setKeyMap(std::move(keys));
}

}  // namespace trovix::form
