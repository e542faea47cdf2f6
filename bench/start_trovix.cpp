// The start case's Trovix side: what the trovix program does to open its
// window (settings, installation, the form on the engine in the Qt window,
// the start-up sound), then it reports the window's first paint.
//
//   trovix_start_trovix --config FILE [--start DOSDIR]
//
// With --start it moves there before showing the window, as the program's
// --start does.
#include <unistd.h>

#include <QApplication>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/first_paint.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/host.h"
#include "host/core/install.h"
#include "host/core/settings.h"
#include "host/qt/form_window.h"

int main(int argc, char** argv) {
    using namespace trovix;
    if ((argc != 3 && argc != 5) || std::string(argv[1]) != "--config" ||
        (argc == 5 && std::string(argv[3]) != "--start")) {
        std::fprintf(stderr, "usage: trovix_start_trovix --config FILE [--start DOSDIR]\n");
        return 2;
    }
    std::vector<char> cwd(PATH_MAX);
    if (!getcwd(cwd.data(), cwd.size()))
        return 1;
    auto settings =
        loadSettings(argv[2], true, homeDirectory(), dataHomeDirectory(), cwd.data());
    if (!settings) {
        std::fprintf(stderr, "%s\n", settings.error().message().c_str());
        return 2;
    }
    const std::vector<Error> installFailures = installMissing(*settings);
    Host host(*settings, cwd.data());

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    qt::FormWindow window(host, &form::pictureXpm);
    bench::FirstPaint firstPaint(window);
    auto created = form::TrovixForm::create(host, window, form::FormOptions{TROVIX_PLAYWAVE});
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().message().c_str());
        return 70;
    }
    std::unique_ptr<form::TrovixForm> trovix = std::move(created).value();
    window.showForm(trovix->engineForm());
    host.setReporter([&window](const std::string& text) { window.showStatus(text); });
    for (const Error& failure : installFailures)
        host.report(failure);
    trovix->open();
    if (argc == 5)
        trovix->moveTo(argv[4]);
    window.show();
    return application.exec();
}
