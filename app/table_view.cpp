// The table window alone.
#include "app/table_view.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/display.h"
#include "app/fast_start.h"
#include "host/core/base/translate.h"
#include "host/core/files/mounts.h"
#include "host/core/grid/grid.h"
#include "host/core/processes/table_process.h"
#include "host/core/system/settings.h"
#include "host/qt/drawing_threads.h"
#include "host/qt/table_window.h"

namespace trovix::app {

namespace {

void fail(const std::string& message) {
    std::fprintf(stderr, "trovix: %s\n", message.c_str());
    std::fflush(stderr);
}

}  // namespace

Result<qt::TableWindow*> openTableAlone(const DriveMap& drives, const std::string& file,
                                        const std::optional<std::string>& table,
                                        const std::string& cwd) {
    // A working directory of "/" gets no second slash: "a.db" becomes "/a.db". The joined path is
    // not normalised, so a ".." in it stays for the file system to resolve.
    const std::string hostPath =
        file.front() == '/' ? file : (cwd.back() == '/' ? cwd : cwd + "/") + file;
    const std::string dosPath = hostToDos(drives, hostPath).value_or(hostPath);
    auto document = openTableDocument(hostPath, dosPath);
    if (!document)
        return document.error();
    std::optional<int> index;
    if (table) {
        const auto& names = document.value()->tableNames();
        // A script's "big (view)" names the view in every language.
        constexpr std::string_view kEnglishView = " (view)";
        // "big (view)" is cut to "big", and any other name stays whole. The search then accepts
        // either the name as given or viewName of the cut one, so plain "big" finds a table or a
        // view, whichever comes first in the list. Comparing the uncut name too keeps a table
        // reachable whose own name ends in " (view)".
        const std::string bare = table->ends_with(kEnglishView)
                                     ? table->substr(0, table->size() - kEnglishView.size())
                                     : *table;
        const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
            return name == *table || name == viewName(bare);
        });
        if (found == names.end())
            return Error{N_("Cannot open table"), dosPath,
                         fill(_("it holds no table named {1}"), {*table})};
        // A position in tableNames(), counted from 0. Without a requested table the index stays
        // empty and the choice is left to the window.
        index = static_cast<int>(found - names.begin());
    }
    // The document is moved from here, so the search through its names has to be finished before
    // this call.
    return qt::TableWindow::open(std::move(document).value(), QString::fromStdString(dosPath),
                                 nullptr, index);
}

int runTableView(const CommandLine& line, char** argv, const std::string& cwd) {
    fast_start::beforeToolkit();
    auto settings = loadSettings(settingsPath(line.config), line.config.has_value(),
                                 homeDirectory(), dataHomeDirectory(), cwd);
    if (!settings) {
        fail(settings.error().message());
        return kTableExitUsage;
    }
    // QApplication ends the process itself when it can reach no display. Asking first keeps the
    // message and the exit status in this function's hands.
    if (auto missing = missingDisplay()) {
        fail(noDisplayLine(*missing));
        return kTableExitUsage;
    }
    // Qt is shown the program name alone, so it never parses --table or the file name as options
    // of its own. It keeps a reference to this count, which must therefore live as long as the
    // application object.
    int qtArgc = 1;
    // Held in an optional so that it can end right after the QApplication constructor, rather than
    // with the function.
    std::optional<QtStartGuard> starting(std::in_place, argv, false);
    QApplication application(qtArgc, argv);
    starting.reset();
    QApplication::setApplicationName(QStringLiteral("trovix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("trovix-table"));
    const fast_start::WithToolkit fastToolkit;
    qt::waitForFonts();
    // What Qt needs is in use by now: the limits count what the file costs.
    if (Status limited = applyTableLimits(readTableLimits(std::getenv(kTableLimitsVariable)));
        !limited)
        fail(limited.error().message());
    // SQLite's memory within them, so that a view computing huge values
    // fails its statement and says so rather than ending the process.
    limitSqliteMemory();
    // The drives of the navigator that may have started it, mounted volumes too.
    DriveMap drives = settings->drives;
    if (settings->autoMount)
        drives = withVolumes(drives, readMountedVolumes("/proc/self/mountinfo"));
    // Opened only after the limits are set, so that reading the file already falls under them.
    auto window = openTableAlone(drives, *line.table, line.tableName, cwd);
    if (!window) {
        fail(window.error().message());
        return kTableExitNoTable;
    }
    window.value()->show();
    // By Qt's default the loop ends with 0 once the last window is closed.
    return application.exec();
}

}  // namespace trovix::app
