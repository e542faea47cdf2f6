// What a file of the file list offers beyond its clicks: the right button's
// menu, and its size and time on the status line when it is selected.
#include "form/methods.h"

namespace trovix::form {

std::vector<engine::MenuEntry> Methods::fileMenu(long row, const std::string& name) {
    const std::string path = Verzeichnis.value() + name;
    return {
        {"Open", [this, row] { form_.openItem(Dateilist, row); }},
        // One argument vector, never a shell: the name is one argument.
        {"Open with default application", [this, path] { host_.execute("xdg-open", {path}); }},
        {"Copy DOS path", [this, path] { form_.copyText(path); }},
        {"Copy host path",
         [this, path] {
             if (auto hostPath = host_.toHost(path))
                 form_.copyText(*hostPath);
         }},
    };
}

void Methods::showFileDetails(const std::string& name) {
    const auto hostPath = host_.toHost(Verzeichnis.value() + name);
    const auto facts = hostPath ? fileFacts(*hostPath) : std::nullopt;
    if (name.empty() || !facts) {
        form_.detail(Dateilist, "");
        return;
    }
    form_.detail(Dateilist,
                 name + "  " + formatSize(facts->size) + "  " + formatTime(facts->modified));
}

}  // namespace trovix::form
