// The host's system procedures, its status-line reporting and the DOS view
// of the machine that every form method works through.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <memory>

#include "host/core/base/result.h"
#include "host/core/processes/table_process.h"
#include "host/core/system/event_loop.h"
#include "host/core/system/settings.h"

namespace trovix {

class TableCache;

class Host {
public:
    // `hostWorkingDir` is the process's working directory as a host path.
    Host(Settings settings, std::string hostWorkingDir);

    const Settings& settings() const { return settings_; }
    const DriveMap& driveMap() const { return settings_.drives; }
    // Volumes come and go while the host runs.
    void setDrives(DriveMap drives) { settings_.drives = std::move(drives); }
    // Whether searches deliver names beginning with a dot; the user may
    // change it while the host runs.
    void setShowHidden(bool show) { settings_.showHidden = show; }

    // The status line. Until a front end sets a reporter, lines go to stderr.
    using Reporter = std::function<void(const std::string& line)>;
    void setReporter(Reporter reporter);
    void report(const Error& error);
    void message(const std::string& line);

    // DOS path to host path and back, through the drive map and the disk.
    std::optional<std::string> toHost(std::string_view dos) const;
    std::optional<std::string> toDos(std::string_view host) const;
    // The host directory of an alias, "Ostrel", ":Ostrel:" or "ostrel".
    std::optional<std::string> aliasDir(std::string_view alias) const;

    // System procedures: full DOS paths without a final '\'.
    std::string windowsDir() const;
    std::string windowsSystemDir() const;
    std::string workingDir() const;
    bool isDir(std::string_view dos) const;   // follows links; "C:" is a directory
    bool isFile(std::string_view dos) const;  // a regular file, links followed
    // An entry of any kind at exactly this name (case ignored as for every
    // name): no character of it is a wildcard.
    bool exists(std::string_view dos) const;

    // Windows profile rules (see profile.h); `file` is a DOS path.
    std::string readProfileString(std::string_view file, std::string_view section,
                                  std::string_view key) const;

    // Starts a program, never through a shell. `program` is a DOS path, a host
    // path, or a bare name searched in the Windows directory, the system
    // directory, then $PATH; the bare name "trovix" is this program itself
    // (setProgram), and "trovix --table FILE" runs as viewTable does. Each
    // argument that is a DOS path on a mapped drive reaches the program as
    // the host path; every argument stays one argument. A failure is reported on the status line and returned.
    // With an event loop, a program that fails within its first seconds
    // (launchWindow) is reported on the status line as a host event, with its
    // status and the last line of its standard error.
    Status execute(std::string_view program, const std::vector<std::string>& args = {});

    // What `execute` hands the resolved program and arguments to; by default
    // launchDetached. The form's tests put in one that records each request.
    using Launch =
        std::function<Status(const std::string& hostPath, const std::vector<std::string>& args)>;
    void setLaunch(Launch launch) { launch_ = std::move(launch); }

    // Opens a table document (a DOS path) in the table view: this program
    // run again as `trovix --table`, a process of its own under
    // `tableLimits`, so that no file can freeze, crash or exhaust the
    // navigator. With an event loop its end comes back as a host event: the
    // status line then says why the view stopped, or what the file is not.
    Status viewTable(std::string_view dos);
    // This program's own executable, as a host path; "" until it is set.
    void setProgram(std::string hostPath) { program_ = std::move(hostPath); }
    const std::string& program() const { return program_; }
    TableLimits tableLimits;
    // The process ids of the table views started here whose end is not told yet.
    const std::vector<int>& tableViews() const { return tableViews_; }

    // The one event thread's loop, for what the host watches; nullptr: none.
    void setEventLoop(EventLoop* loop) { loop_ = loop; }
    EventLoop* eventLoop() const { return loop_; }
    std::chrono::milliseconds launchWindow = std::chrono::seconds(5);
    // Started programs whose first seconds are not told yet.
    std::size_t launchesWatched() const { return launchesWatched_; }

    // What the table path keeps between calls, and its rules (see
    // host/core/tables/cache.h). The tables make it at its first use, so
    // that the host needs nothing of them; it goes with the host, after the
    // cursors opened on the host have closed.
    TableCache& tableCache() const;

private:
    struct TableCacheEnd {
        void (*end)(TableCache*);
        void operator()(TableCache* cache) const { end(cache); }
    };
    mutable std::unique_ptr<TableCache, TableCacheEnd> tableCache_;
    Settings settings_;
    std::string hostWorkingDir_;
    Reporter reporter_;
    Launch launch_;
    EventLoop* loop_ = nullptr;
    std::size_t launchesWatched_ = 0;
    std::string program_;
    std::vector<int> tableViews_;
    // What a watch that outlives the host finds gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    void watchLaunch(int outcome, const std::string& program);
    Status startTableView(std::vector<std::string> args, const std::string& dos);
    void watchTableView(const Launched& launched, const std::string& dos);
};

// splitFullFileName("C:\DATA\README.TXT") gives drive "C:", path "\DATA\",
// name "README", ext ".TXT". The extension starts at the last dot of the
// name; a leading dot belongs to the name (".profile" has no extension).
struct SplitName {
    std::string drive, path, name, ext;
};
SplitName splitFullFileName(std::string_view full);
// The same into `out`, whose strings keep their room from one name to the next.
void splitFullFileName(std::string_view full, SplitName& out);

}  // namespace trovix
