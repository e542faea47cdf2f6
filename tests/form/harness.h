// The Trovix form opened on the engine over a temporary machine: drives on
// fixture trees, real table files, a front end that records what it is asked.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "form/trovix_form.h"
#include "host/core/system/event_loop.h"
#include "host/core/system/host.h"
#include "host/engine/form.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {

class RecordingFrontEnd : public engine::FrontEnd {
public:
    struct Box {
        std::string title, text;
        bool operator==(const Box&) const = default;
    };
    struct Opened {
        Document kind;
        std::string path;
        bool operator==(const Opened&) const = default;
    };
    std::vector<Box> boxes;
    std::vector<std::string> statusLines;
    std::vector<std::string> returned;
    std::vector<Opened> opened;
    int closed = 0;
    std::function<void()> onClose;  // runs as the form is asked to close

    void msgInfo(const std::string& title, const std::string& text) override {
        boxes.push_back({title, text});
    }
    void statusLine(const std::string& text) override { statusLines.push_back(text); }
    void formReturn(const std::string& value) override { returned.push_back(value); }
    void closeForm() override {
        ++closed;
        if (onClose)
            onClose();
    }
    void openDocument(Document kind, const std::string& path) override {
        opened.push_back({kind, path});
    }
    std::function<void(const engine::Object&)> onChanged;  // runs at each change shown
    void objectChanged(const engine::Object& object) override {
        if (onChanged)
            onChanged(object);
    }

    // Fields whose refused typed text was selected, texts copied, details
    // of selected items, and the menus offered.
    std::vector<std::string> selectedTyped;
    std::vector<std::string> copied;
    std::vector<std::string> details;
    struct Menu {
        std::string list;
        long row = 0;
        bool byKey = false;
        std::vector<std::string> labels;
        bool operator==(const Menu&) const = default;
    };
    std::vector<Menu> menus;
    std::string choose;  // the label chosen in each menu; "" closes it unchosen

    void selectTyped(const engine::Object& field) override {
        selectedTyped.push_back(field.name());
    }
    void copyText(const std::string& text) override { copied.push_back(text); }
    void statusDetail(const std::string& text) override { details.push_back(text); }
    // As the window does: a message withdrawn while it still shows leaves
    // an empty line.
    void withdrawStatus(const std::string& text) override {
        if (!statusLines.empty() && statusLines.back() == text)
            statusLines.push_back("");
    }
    // Each entry by its label, a disabled one with " (off)" after it, a
    // separator as "-", a submenu's entries as "label > entry".
    std::optional<std::size_t> popupMenu(const engine::Object& list, long row,
                                         const std::optional<engine::Pointer>& at,
                                         const std::vector<engine::MenuLine>& lines) override {
        Menu menu{list.name(), row, !at.has_value(), {}};
        std::vector<std::string> choosable;  // as the engine counts them
        std::function<void(const std::vector<engine::MenuLine>&, const std::string&)> walk =
            [&](const std::vector<engine::MenuLine>& from, const std::string& above) {
                for (const engine::MenuLine& line : from) {
                    if (line.separator()) {
                        menu.labels.push_back(above + "-");
                        continue;
                    }
                    if (!line.submenu.empty()) {
                        walk(line.submenu, above + line.label + " > ");
                        continue;
                    }
                    menu.labels.push_back(above + line.label + (line.enabled ? "" : " (off)"));
                    choosable.push_back(above + line.label);
                }
            };
        walk(lines, "");
        menus.push_back(menu);
        for (std::size_t i = 0; i < choosable.size(); ++i) {
            if (choosable[i] == choose)
                return i;
        }
        return std::nullopt;
    }

    // The dialogs asking for text: what each asked, and the answers to give
    // in turn, each to be refused or taken; when they run out, it is
    // cancelled. The reasons of the refusals, in order.
    struct Asked {
        std::string title, prompt, initial;
        bool operator==(const Asked&) const = default;
    };
    std::vector<Asked> asked;
    std::vector<std::string> answers;
    std::vector<std::string> refusals;
    bool askText(const std::string& title, const std::string& prompt, const std::string& initial,
                 const Acceptor& accept) override {
        asked.push_back({title, prompt, initial});
        while (!answers.empty()) {
            const std::string answer = answers.front();
            answers.erase(answers.begin());
            const std::optional<std::string> refused = accept(answer);
            if (!refused)
                return true;
            refusals.push_back(*refused);
        }
        return false;
    }
    // The fields whose whole text was selected with the focus.
    std::vector<std::string> textSelected;
    void selectText(const engine::Object& field) override { textSelected.push_back(field.name()); }
};

// A machine for the form: drive C on `c/`, drive W (the Windows directory)
// on `win/`, the tables in `tables/`, installed as the host installs them.
class FormHarness {
public:
    explicit FormHarness(const std::string& workingDirUnderC = "WORK",
                         std::map<char, std::string> extraDrives = {});

    TempDir dir;
    PollLoop loop;  // outlives the host and the form, which may watch through it
    std::string cRoot, winDir, tablesDir;
    std::unique_ptr<Host> host;
    RecordingFrontEnd frontEnd;

    // The programs the host was asked to start, recorded as it is asked
    // instead of started: a program run by mistake shows here at once.
    struct Launched {
        std::string hostPath;
        std::vector<std::string> args;
        bool operator==(const Launched&) const = default;
        friend void PrintTo(const Launched& l, std::ostream* os) {
            *os << l.hostPath;
            for (const std::string& a : l.args)
                *os << " \"" << a << '"';
        }
    };
    std::vector<Launched> launched;
    // Starts real processes from here on, for tests of what really runs.
    void launchForReal();
    std::unique_ptr<form::TrovixForm> trovix;

    // Opens the form afresh (a new start on the same tables).
    void start(form::FormOptions options = {});
    // From now on the host watches through `loop`, whose host events reach
    // the form's engine; run it to deliver them.
    void useEventLoop();
    // Runs the loop until `done`, at most ten seconds.
    bool runUntil(const std::function<bool()>& done);
    std::string lastStatus() const {
        return frontEnd.statusLines.empty() ? "" : frontEnd.statusLines.back();
    }
    engine::Form& form() { return trovix->engineForm(); }
    engine::Object& object(const std::string& name) { return form().object(name); }
    std::string value(const std::string& name) { return object(name).value(); }
    std::vector<std::string> items(const std::string& list);

    // Real input through the engine, at the middle of the object; `row` is
    // the list item under the pointer.
    void doubleClick(const std::string& name, std::optional<long> row = std::nullopt);
    void click(const std::string& name, std::optional<long> row = std::nullopt);
    // Double-click on the path entry, the drive or the file with this text.
    void doubleClickItem(const std::string& list, const std::string& text);
    void clickItem(const std::string& list, const std::string& text);
    void typePattern(const std::string& pattern);
    // A right-button press on the object, over list item `row`.
    void rightClick(const std::string& name, std::optional<long> row = std::nullopt);

    // Rows as another program reads them: SELECT field FROM table ORDER BY seq.
    std::vector<std::string> rows(const std::string& file, const std::string& table,
                                  const std::string& field);
    std::vector<std::string> dirsRows() { return rows("DIRS.DB", "dirs", "directory"); }
    std::vector<std::string> filesRows() { return rows("files.db", "files", "Files"); }
    void setDirsRows(const std::vector<std::string>& rows);
    long num();
};

}  // namespace trovix::testing
