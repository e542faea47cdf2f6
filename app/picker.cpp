// The end of a run: the exit status, and the picker's answer.
#include "app/picker.h"

#include <QCoreApplication>
#include <memory>
#include <string>

#include "form/picker.h"
#include "host/core/system/host.h"
#include "host/qt/form_window.h"

namespace trovix::app {

void endRunOnAnswer(qt::FormWindow& window, const Host& host, bool pick, bool dos,
                    std::FILE* out) {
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
        auto answer = form::pickerAnswer(host, value, dos);
        if (!answer) {
            window.showStatus(answer.error().message());  // and the window stays
            return;
        }
        *answered = true;
        std::fputs((*answer + "\n").c_str(), out);
        std::fflush(out);
        QCoreApplication::exit(0);
    };
}

}  // namespace trovix::app
