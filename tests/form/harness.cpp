// The Trovix form opened on the engine over a temporary machine.
#include "tests/form/harness.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "form/methods.h"
#include "host/core/install/install.h"
#include "host/core/processes/launcher.h"
#include "host/core/tables/tcursor.h"

namespace trovix::testing {

// Builds the machine and the host but no form, so a test can add files and table rows before it
// calls start(). The callbacks given to the host capture this, so the harness has to stay at its
// address while the host is in use.
FormHarness::FormHarness(const std::string& workingDirUnderC,
                         std::map<char, std::string> extraDrives) {
    cRoot = dir.mkdir("c");
    winDir = dir.mkdir("win");
    tablesDir = dir / "tables";
    Settings s;
    std::map<char, std::string> drives = {{'C', cRoot}, {'W', winDir}};
    for (auto& [letter, path] : extraDrives) {
        // A relative path is placed in the temporary directory, so "gone" becomes dir / "gone"; an
        // absolute or empty one is kept as given. An extra drive C or W replaces the standard one.
        drives[letter] = path.empty() || path[0] == '/' ? path : dir / path;
    }
    s.drives = DriveMap(drives);
    s.aliases["OSTREL"] = tablesDir;
    std::string work = dir.mkdir("c/" + workingDirUnderC);
    s.aliases["ARBEIT"] = work;
    s.windowsDir = winDir;
    s.windowsSystemDir = winDir + "/system";
    // The first problem of the installation ends the construction, so no test runs on a
    // half-installed machine.
    for (const Error& e : installMissing(s)) {
        throw std::runtime_error(e.message());
    }
    host = std::make_unique<Host>(s, work);
    host->setReporter([this](const std::string& line) { frontEnd.statusLine(line); });
    // A program that the real launcher would refuse is refused by it, before
    // anything starts, so the status lines stay the real ones.
    host->setLaunch([this](const std::string& path, const std::vector<std::string>& args) {
        // A std::string can hold a NUL byte, but a program's arguments are C strings that would
        // end there.
        const bool nul = std::any_of(args.begin(), args.end(), [](const std::string& a) {
            return a.find('\0') != std::string::npos;
        });
        // Only a native program with clean strings gets past this test. It is recorded in launched
        // and reported as started, though nothing runs.
        if (nul || path.find('\0') != std::string::npos ||
            classifyProgram(path) != ProgramKind::Native)
            return launchDetached(path, args);
        launched.push_back({path, args});
        return Status{};
    });
}

void FormHarness::launchForReal() {
    host->setLaunch({});  // the host's own: launchDetached, watched with an event loop
}

void FormHarness::start(form::FormOptions options) {
    // The old form goes before the new one is made on the same host and front end. If create()
    // fails, trovix stays null.
    trovix.reset();
    auto made = form::TrovixForm::create(*host, frontEnd, std::move(options));
    if (!made) {
        throw std::runtime_error(made.error().message());
    }
    trovix = std::move(made).value();
    trovix->open();
}

void FormHarness::useEventLoop() {
    host->setEventLoop(&loop);
    // The form is looked up when a task arrives, not when the loop is set, so a later start() is
    // served too. A task that arrives while there is no form is dropped.
    loop.deliver = [this](EventLoop::Task task) {
        if (trovix)
            form().hostEvent(std::move(task));
    };
}

// The ten-second limit keeps a condition that never comes true from hanging the test run.
bool FormHarness::runUntil(const std::function<bool()>& done) {
    return loop.runUntil(done, std::chrono::seconds(10));
}

std::vector<std::string> FormHarness::items(const std::string& list) {
    return *object(list).list().items();
}

namespace {
// The row travels beside the coordinates and is not worked out from them: every row shares the
// middle point. Without a row, the same point stands for the list's empty space.
engine::Pointer middleOf(engine::Object& o, std::optional<long> row) {
    return {o.pageX() + o.def().w / 2, o.pageY() + o.def().h / 2, row};
}
}  // namespace

// Sends the full sequence of a double-click, in which the first press and release come before the
// double event. The point is computed once, so all events carry the same place and row even if the
// first click changes the list.
void FormHarness::doubleClick(const std::string& name, std::optional<long> row) {
    engine::Object& o = object(name);
    engine::Pointer p = middleOf(o, row);
    form().pointerMove(p, false);
    form().pointerPress(p);
    form().pointerRelease(p);
    form().pointerDoubleClick(p);
    form().pointerRelease(p);
}

void FormHarness::click(const std::string& name, std::optional<long> row) {
    engine::Object& o = object(name);
    engine::Pointer p = middleOf(o, row);
    form().pointerMove(p, false);
    form().pointerPress(p);
    form().pointerRelease(p);
}

void FormHarness::rightClick(const std::string& name, std::optional<long> row) {
    engine::Pointer p = middleOf(object(name), row);
    form().pointerMove(p, false);
    form().pointerMenu(p);
}

// Gives the row counted from 1, of the first match if there are duplicates. A missing item throws
// before any pointer event is sent.
static long rowOf(const std::vector<std::string>& items, const std::string& text) {
    auto it = std::find(items.begin(), items.end(), text);
    if (it == items.end()) {
        throw std::runtime_error("no item " + text);
    }
    return static_cast<long>(it - items.begin()) + 1;
}

void FormHarness::doubleClickItem(const std::string& list, const std::string& text) {
    doubleClick(list, rowOf(items(list), text));
}

void FormHarness::clickItem(const std::string& list, const std::string& text) {
    click(list, rowOf(items(list), text));
}

// Commits the whole pattern in one step, without focus or single key presses.
void FormHarness::typePattern(const std::string& pattern) {
    form().commitTyped(object("Dateityp"), pattern);
}

// Reads the file through SQLite directly, so a test sees what is stored and not what the host's
// table classes report. Read-only mode also keeps a missing file from being created.
std::vector<std::string> FormHarness::rows(const std::string& file, const std::string& table,
                                           const std::string& field) {
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    std::string path = tablesDir + "/" + file;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle to release, and closing a null one does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    std::string sql = "SELECT \"" + field + "\" FROM \"" + table + "\" ORDER BY seq";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot read " + path);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // A NULL field becomes an empty string. Passing the byte count keeps text after an
        // embedded NUL.
        out.emplace_back(text ? std::string(text, sqlite3_column_bytes(st, 0)) : std::string());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Replaces all rows of the table through the host's own cursor: empty it, enter edit mode, then
// insert each record before setting its field.
void FormHarness::setDirsRows(const std::vector<std::string>& rows) {
    TCursor tc(*host);
    // A fixture that is not what the test thinks it is ends the test.
    auto check = [](bool done, const std::string& step) {
        if (!done)
            throw std::runtime_error("setDirsRows: " + step + " failed");
    };
    check(tc.open(":Ostrel:DIRS.DB"), "open");
    check(tc.empty(), "empty");
    check(tc.edit(), "edit");
    for (const auto& r : rows) {
        check(tc.insertRecord(), "insert");
        check(tc.setField("directory", r), "setField " + r);
    }
    check(tc.endEdit(), "endEdit");
    tc.close();
    // The read-back goes through a separate path and compares order as well as content.
    if (dirsRows() != rows)
        throw std::runtime_error("setDirsRows: the table holds other rows");
}

}  // namespace trovix::testing

namespace trovix::testing {
// The form must have been started, since its methods object holds the counter.
long FormHarness::num() { return trovix->methods().Num; }
}  // namespace trovix::testing
