// The Trovix form opened on the engine over a generated machine, for the
// benchmarks: drive C on a directory of fixtures, real table files, and a
// front end that does nothing, so only the form and the host are measured.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "form/trovix_form.h"
#include "host/core/system/host.h"
#include "host/engine/form.h"

namespace trovix::bench {

class NullFrontEnd : public engine::FrontEnd {
public:
    void msgInfo(const std::string&, const std::string&) override {}
    void statusLine(const std::string& text) override { lastStatus = text; }
    void formReturn(const std::string&) override {}
    void closeForm() override {}
    void openDocument(Document, const std::string&) override {}
    void objectChanged(const engine::Object&) override {}
    std::string lastStatus;
};

// `root` holds c/ (drive C, with WORK/ as the working directory) and the
// table directory `tables` (created and installed when missing).
class Machine {
public:
    Machine(const std::string& root, const std::string& tables);

    void start();
    engine::Form& form() { return trovix_->engineForm(); }
    engine::Object& object(const std::string& name) { return form().object(name); }
    const std::vector<std::string>& items(const std::string& list);

    // The 1-based row of the item of `list` with this text; throws when none.
    long rowOf(const std::string& list, const std::string& text);
    // A double-click on a row of `list`, through the engine's pointer input
    // as the view would send it.
    void doubleClickRow(const std::string& list, long row);
    void doubleClickItem(const std::string& list, const std::string& text) {
        doubleClickRow(list, rowOf(list, text));
    }
    void typePattern(const std::string& pattern);

    const std::string& cRoot() const { return cRoot_; }

private:
    std::string cRoot_;
    std::unique_ptr<Host> host_;
    NullFrontEnd frontEnd_;
    std::unique_ptr<form::TrovixForm> trovix_;
};

}  // namespace trovix::bench
