// What the form itself does when it opens: binds ThisForm to its window
// and plays the start-up sound.
#include "form/methods.h"
#include "host/core/extlib.h"

namespace trovix::form {

void Methods::formOpen(EventInfo& eventInfo) {
    if (eventInfo.isPreFilter()) {
        return;
    }
    ThisForm.attach(form_, "Trovix");
    Datei = host_.windowsDir() + "\\" + "tataa.wav";
    if (host_.isFile(Datei)) {
        playwav(Datei);
    }
}

// The external call of playwave's playwav. The form speaks DOS paths; the
// library gets the file as the host names it. A library or function that
// cannot be had brings no message: the sound is a nicety.
void Methods::playwav(const std::string& datei) {
    if (!options_.playwaveLibrary) {
        return;
    }
    auto library = ExternalLibrary::load(*options_.playwaveLibrary);
    if (!library) {
        return;
    }
    auto function = (*library)->cstringFunction("playwav");
    const auto hostPath = host_.toHost(datei);
    if (function && hostPath) {
        function(hostPath->c_str());
    }
    playwave_ = *library;  // kept loaded: the sound may still be playing
}

}  // namespace trovix::form
