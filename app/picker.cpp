// The directory picker's answer.
#include "app/picker.h"

#include <QCoreApplication>
#include <memory>

#include "host/core/host.h"
#include "host/qt/form_window.h"

namespace trovix::app {

std::optional<std::string> pickerAnswer(const Host& host, const std::string& value, bool dos) {
    if (dos)
        return value;
    auto path = host.toHost(value);
    if (!path)
        return std::nullopt;
    if (path->empty() || path->back() != '/')
        *path += '/';
    return path;
}

void endRunOnAnswer(qt::FormWindow& window, const Host& host, bool pick, bool dos, std::FILE* out) {
    // Only the first of OK and closing counts.
    auto answered = std::make_shared<bool>(false);
    window.onClosed = [answered, pick] {
        if (!*answered)
            QCoreApplication::exit(pick ? 1 : 0);
        *answered = true;
    };
    if (!pick)
        return;
    window.onFormReturn = [answered, &window, &host, dos, out](const std::string& value) {
        if (*answered)
            return;
        auto answer = pickerAnswer(host, value, dos);
        if (!answer) {
            window.showStatus("Cannot hand back " + value + ": no drive holds it");
            return;
        }
        *answered = true;
        std::fputs((*answer + "\n").c_str(), out);
        std::fflush(out);
        QCoreApplication::exit(0);
    };
}

}  // namespace trovix::app
