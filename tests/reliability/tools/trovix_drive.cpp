// trovix-drive: opens the real form on the engine with the real settings,
// without a display, and moves between directories, reporting each step on
// stdout, so that scripts can kill it mid-refill or run two at once.
//
//   trovix-drive [--config FILE] [--start DOSDIR] [--rounds N] DOSDIR...
//
// --start opens the form moving into DOSDIR, as the program's --start does.
// Output, one line each: "open <us>" once the form is open, "begin <n> <dir>"
// and "end <n> <us>" around navigation n, "status <text>" for every status
// line, "mixed <n> <dir>" when after navigation n the window shows a path
// list or a file list that is not the listing of the directory it moved to,
// and "done <navigations> <worst us> <status lines>" at the end.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "form/trovix_form.h"
#include "host/core/system/host.h"
#include "host/core/install/install.h"
#include "host/core/system/settings.h"
#include "host/engine/form.h"

namespace {

using Clock = std::chrono::steady_clock;

// One line per event, written at once: a reader must see every line up to
// the moment of a kill.
void say(const std::string& line) {
    std::string out;
    for (char c : line)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    out += '\n';
    ssize_t ignored = ::write(STDOUT_FILENO, out.data(), out.size());
    (void)ignored;
}

class PrintingFrontEnd : public trovix::engine::FrontEnd {
public:
    long statusLines = 0;
    void msgInfo(const std::string& title, const std::string& text) override {
        say("box " + title + ": " + text);
    }
    void statusLine(const std::string& text) override {
        ++statusLines;
        say("status " + text);
    }
    void formReturn(const std::string&) override {}
    void closeForm() override {}
    void openDocument(Document, const std::string&) override {}
    void objectChanged(const trovix::engine::Object&) override {}
};

long micros(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count());
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : "/";
}

// A double-click on the path entry when the list shows it, as a user would
// move; otherwise the same move as a start directory.
void navigate(trovix::form::TrovixForm& trovix, const std::string& dir) {
    trovix::engine::Form& form = trovix.engineForm();
    trovix::engine::Object& list = form.object("pathsList");
    const auto& items = *list.list().items();
    auto it = std::find(items.begin(), items.end(), dir);
    if (it == items.end()) {
        trovix.moveTo(dir);
        return;
    }
    trovix::engine::Pointer p{list.pageX() + list.def().w / 2, list.pageY() + list.def().h / 2,
                              static_cast<long>(it - items.begin()) + 1};
    form.pointerMove(p, false);
    form.pointerPress(p);
    form.pointerRelease(p);
    form.pointerDoubleClick(p);
    form.pointerRelease(p);
}

// The window shows one listing: every path entry is the directory, one of
// its parents or one of its subdirectories, and every file is one of its.
bool oneListing(trovix::Host& host, trovix::engine::Form& form, const std::string& dir) {
    for (const std::string& entry : *form.object("pathsList").list().items()) {
        const bool parent = dir.starts_with(entry);
        const bool sub = entry.starts_with(dir) &&
                         entry.find('\\', dir.size()) == entry.size() - 1 && host.isDir(entry);
        if (!parent && !sub)
            return false;
    }
    for (const std::string& file : *form.object("Dateilist").list().items()) {
        if (!host.isFile(dir + file))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace trovix;
    std::optional<std::string> config;
    std::optional<std::string> startDir;
    long rounds = 1;
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--config" && i + 1 < argc) {
            config = argv[++i];
        } else if (a == "--start" && i + 1 < argc) {
            startDir = argv[++i];
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atol(argv[++i]);
        } else if (a.starts_with("--")) {
            std::fprintf(stderr, "trovix-drive: unknown option %s\n", a.c_str());
            return 2;
        } else {
            dirs.push_back(a);
        }
    }
    const std::string cwd = currentDirectory();
    auto settings = loadSettings(settingsPath(config), config.has_value(), homeDirectory(),
                                 dataHomeDirectory(), cwd);
    if (!settings) {
        std::fprintf(stderr, "trovix-drive: %s\n", settings.error().message().c_str());
        return 2;
    }
    PrintingFrontEnd frontEnd;
    const auto opening = Clock::now();
    const std::vector<Error> installFailures = installMissing(*settings);
    Host host(*settings, cwd);
    host.setReporter([&frontEnd](const std::string& line) { frontEnd.statusLine(line); });
    for (const Error& failure : installFailures)
        host.report(failure);
    auto created =
        form::TrovixForm::create(host, frontEnd, form::FormOptions{settings->playwaveLibrary});
    if (!created) {
        std::fprintf(stderr, "trovix-drive: %s\n", created.error().message().c_str());
        return 70;
    }
    std::unique_ptr<form::TrovixForm> trovix = std::move(created).value();
    if (startDir)
        trovix->openAndMoveTo(*startDir);
    else
        trovix->open();
    say("open " + std::to_string(micros(opening)));

    long n = 0, worst = 0;
    for (long round = 0; round < rounds; ++round) {
        for (const std::string& dir : dirs) {
            say("begin " + std::to_string(n) + " " + dir);
            const auto start = Clock::now();
            navigate(*trovix, dir);
            const long took = micros(start);
            worst = std::max(worst, took);
            say("end " + std::to_string(n) + " " + std::to_string(took));
            if (!oneListing(host, trovix->engineForm(), dir))
                say("mixed " + std::to_string(n) + " " + dir);
            ++n;
        }
    }
    say("done " + std::to_string(n) + " " + std::to_string(worst) + " " +
        std::to_string(frontEnd.statusLines));
    return 0;
}
