// The Exit control, a box that acts as a push button through its two
// pictures, and the OK button that hands the chosen directory back.
#include "form/methods.h"

namespace trovix::form {

void Methods::ToggleButton() {
    if (btnToggleOk) {
        btnUp.setVisible(!btnUp.visible());
        btnDn.setVisible(!btnDn.visible());
    }
}

void Methods::btnExitOpen(EventInfo&) {
    btnUp.setVisible(true);
    btnDn.setVisible(false);
    btnToggleOk = false;
}

void Methods::btnExitMouseDown(EventInfo&) {
    btnToggleOk = true;
    ToggleButton();
}

void Methods::btnExitMouseUp(EventInfo& eventInfo) {
    if (eventInfo.target().hasMouse()) {
        ToggleButton();
        eventInfo.target().pushButton();
    }
    btnToggleOk = false;
}

void Methods::btnExitMouseEnter(EventInfo& eventInfo) {
    if (eventInfo.isLeftDown()) {
        ToggleButton();
    }
    form_.message("Leave File - Trovix");
}

void Methods::btnExitMouseExit(EventInfo& eventInfo) {
    if (eventInfo.isLeftDown()) {
        ToggleButton();
    }
}

void Methods::btnExitPushButton(EventInfo&) { ThisForm.close(); }

void Methods::schalter3PushButton(EventInfo&) { form_.formReturn(Verzeichnis.value()); }

}  // namespace trovix::form
