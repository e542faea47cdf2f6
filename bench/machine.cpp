// The Trovix form opened on the engine over a generated machine.
#include "bench/machine.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "host/core/install/install.h"

namespace trovix::bench {

// Builds a host over generated directories, opens the form on it, and drives that form with the
// pointer and typed input a user would give. The constructor only prepares the host; start()
// creates the form, so it has to run before items(), rowOf(), doubleClickRow() or typePattern(),
// which all reach through it.
Machine::Machine(const std::string& root, const std::string& tables) {
    cRoot_ = root + "/c";
    const std::string work = cRoot_ + "/WORK";
    const std::string win = root + "/win";
    mkdir(cRoot_.c_str(), 0755);
    mkdir(work.c_str(), 0755);
    mkdir(win.c_str(), 0755);
    Settings s;
    s.drives = DriveMap({{'C', cRoot_}, {'W', win}});
    s.autoMount = false;
    s.aliases["OSTREL"] = tables;
    s.aliases["ARBEIT"] = work;
    s.windowsDir = win;
    s.windowsSystemDir = win + "/system";
    for (const Error& e : installMissing(s))
        throw std::runtime_error(e.message());
    host_ = std::make_unique<Host>(s, work);
    // The callback captures this, so the Machine must stay at its address for as long as host_ may
    // report.
    host_->setReporter([this](const std::string& line) { frontEnd_.statusLine(line); });
}

void Machine::start() {
    // The old form is destroyed before the new one is made, so a repeated start() never has two
    // forms on one host_ and frontEnd_.
    trovix_.reset();
    auto made = form::TrovixForm::create(*host_, frontEnd_, {});
    if (!made)
        throw std::runtime_error(made.error().message());
    trovix_ = std::move(made).value();
    trovix_->open();
}

const std::vector<std::string>& Machine::items(const std::string& list) {
    return *object(list).list().items();
}

long Machine::rowOf(const std::string& list, const std::string& text) {
    const auto& all = items(list);
    auto it = std::find(all.begin(), all.end(), text);
    if (it == all.end())
        throw std::runtime_error("no item " + text + " in " + list);
    return static_cast<long>(it - all.begin()) + 1;
}

void Machine::doubleClickRow(const std::string& list, long row) {
    engine::Object& o = object(list);
    // The point is the middle of the whole object; the row travels in its own field. With pageX()
    // 100 and w 40, x is 120 for any row.
    engine::Pointer p{o.pageX() + o.def().w / 2, o.pageY() + o.def().h / 2, row};
    form().pointerMove(p, false);
    form().pointerPress(p);
    form().pointerRelease(p);
    form().pointerDoubleClick(p);
    form().pointerRelease(p);
}

void Machine::typePattern(const std::string& pattern) {
    form().commitTyped(object("Dateityp"), pattern);
}

}  // namespace trovix::bench
