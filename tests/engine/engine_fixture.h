// What the engine tests share: a recording front end, a small form shaped
// like Trovix's, and bindings that log each event they receive.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/core/system/host.h"
#include "host/engine/form.h"
#include "tests/support/tempdir.h"

namespace trovix::engine::testing {

class FakeFrontEnd : public FrontEnd {
public:
    void msgInfo(const std::string& title, const std::string& text) override {
        calls.push_back("msgInfo " + title + ": " + text);
    }
    void statusLine(const std::string& text) override { calls.push_back("status " + text); }
    void formReturn(const std::string& value) override { calls.push_back("formReturn " + value); }
    void closeForm() override { calls.push_back("closeForm"); }
    void openDocument(Document kind, const std::string& dosPath) override {
        calls.push_back("openDocument " + std::to_string(static_cast<int>(kind)) + " " + dosPath);
    }
    void objectChanged(const Object& object) override { changed.push_back(object.name()); }
    void selectTyped(const Object& field) override {
        calls.push_back("selectTyped " + field.name());
    }
    // Entries as [label], a disabled one as [label (off)], a separator as
    // |, a submenu as [label > [entry]...].
    static std::string written(const std::vector<MenuLine>& lines) {
        std::string out;
        for (const MenuLine& line : lines) {
            if (line.separator()) {
                out += " |";
                continue;
            }
            out += " [" + line.label + (line.enabled ? "" : " (off)");
            if (!line.submenu.empty())
                out += " >" + written(line.submenu);
            out += "]";
        }
        return out;
    }
    std::optional<std::size_t> popupMenu(const Object& list, long row,
                                         const std::optional<Pointer>& at,
                                         const std::vector<MenuLine>& lines) override {
        calls.push_back("menu " + list.name() + " " + std::to_string(row) +
                        (at ? " at pointer" : " at item") + written(lines));
        return menuChoice;
    }
    void selectText(const Object& field) override { calls.push_back("selectText " + field.name()); }

    std::optional<std::size_t> menuChoice;  // what each menu answers
    std::vector<std::string> calls;
    std::vector<std::string> changed;
};

// The Trovix shapes the engine must route: a field holding a list, a
// button holding a label and a picture, a box holding two pictures in one
// place (the second hidden), plain fields and a label.
inline FormDef testForm() {
    auto at = [](std::string name, Kind kind, std::string in, int x, int y, int w, int h,
                 std::string text = "", bool visible = true) {
        ObjectDef d;
        d.name = std::move(name);
        d.kind = kind;
        d.container = std::move(in);
        d.x = x, d.y = y, d.w = w, d.h = h;
        d.text = std::move(text);
        d.visible = visible;
        return d;
    };
    return {
        at("#Formular1", Kind::Form, "", 0, 0, 8325, 4275, "Trovix"),
        at("browseForm", Kind::Page, "#Formular1", 0, 0, 8535, 4665),
        at("pathsListBox", Kind::Field, "browseForm", 1200, 1770, 3570, 2100),
        at("pathsList", Kind::List, "pathsListBox", 75, 75, 3420, 1950),
        at("currPath", Kind::Field, "browseForm", 165, 960, 4575, 255),
        at("#Schalter3", Kind::Button, "browseForm", 7455, 2490, 945, 570),
        at("#Text4", Kind::Text, "#Schalter3", 577, 255, 225, 195, "OK"),
        at("#Bitmap6", Kind::Bitmap, "#Schalter3", 120, 60, 465, 435),
        at("btnExit", Kind::Box, "browseForm", 7440, 3300, 975, 615),
        at("btnDn", Kind::Bitmap, "btnExit", 15, 15, 945, 585, "", false),
        at("btnUp", Kind::Bitmap, "btnExit", 15, 15, 945, 585),
        at("Dateityp", Kind::Field, "browseForm", 4770, 960, 2400, 255),
        at("#Text9", Kind::Text, "browseForm", 135, 60, 7050, 435, "Filemanagement"),
        // Reaches 30 twips into the top edge of pathsListBox.
        at("#Text13", Kind::Text, "browseForm", 1215, 1470, 1110, 330, "Path:"),
    };
}

// Points in page twips.
inline constexpr Pointer kOnExit{7927, 3607, {}};      // over btnUp, inside btnExit
inline constexpr Pointer kBesideExit{6000, 3607, {}};  // bare page
inline constexpr Pointer kOnCurrPath{1000, 1000, {}};
inline Pointer onPathsRow(long row) {
    return Pointer{1400, 1900, row};
}

// A test form opened on a host whose alias Ostrel is a temporary directory.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : host_(settings(), tmp_.path()) {
        host_.setReporter([this](const std::string& line) { reported_.push_back(line); });
        auto loaded = Form::load(host_, front_, testForm());
        if (!loaded)
            ADD_FAILURE() << loaded.error().message();
        form_ = std::move(loaded).value();
    }

    Settings settings() const {
        Settings s;
        s.aliases["OSTREL"] = tmp_.path();
        return s;
    }

    // A method that logs "object.event", with " pre" for a prefilter call
    // and " L" while the left button is held.
    Binding logged(const std::string& object, const std::string& event) {
        return {object, event, [this](EventInfo& e) {
                    log_.push_back(e.target().name() + "." + std::string(eventName(e.kind())) +
                                   (e.isPreFilter() ? " pre" : "") + (e.isLeftDown() ? " L" : ""));
                }};
    }
    void bindOk(std::vector<Binding> bindings) {
        auto bound = form_->bind(std::move(bindings));
        ASSERT_TRUE(bound.ok()) << bound.error().message();
    }

    ::trovix::testing::TempDir tmp_;
    Host host_;
    FakeFrontEnd front_;
    std::unique_ptr<Form> form_;
    std::vector<std::string> log_;
    std::vector<std::string> reported_;
};

}  // namespace trovix::engine::testing
