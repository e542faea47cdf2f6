// Shared pieces of the reliability tests: a machine described by a real
// settings file, the headless driver as a child process, table files read
// as other programs read them, and (from the shared support) snapshots of
// files and children that run as an ordinary user or may crash.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/system/host.h"
#include "host/core/system/settings.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/guards.h"
#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {

using Rows = std::vector<std::string>;

// A temporary machine: drive C on `c/`, the Windows directory `c/win` (on
// drive C, as the settings require), the tables in `tables/`, the working
// directory `c/work`; all written into a real settings file `host.ini`.
class Machine {
public:
    explicit Machine(const std::string& extraSettings = "");
    TempDir dir;
    std::string cRoot, winDir, tablesDir, workDir, config;

    Settings settings() const;  // read back from the file, as the program reads it
    std::unique_ptr<Host> host() const;
    std::string table(const std::string& file) const { return tablesDir + "/" + file; }
};

// The headless driver (trovix-drive) running in a child process, its output
// read line by line.
class Driver {
public:
    // `args` after the program name; the child runs in `workDir`.
    Driver(const std::vector<std::string>& args, const std::string& workDir);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The next output line; nothing at the end of the output or after
    // `timeoutMs` without one.
    std::optional<std::string> line(int timeoutMs = 120000);
    // Reads lines until one starts with `prefix`; false at the end or timeout.
    bool waitFor(const std::string& prefix, int timeoutMs = 120000);
    void kill();                     // SIGKILL
    int wait();                      // the raw wait status
    std::vector<std::string> lines;  // every line read so far
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool reaped_ = false;
    int status_ = 0;
};

// Every value of a column in table order, read as another program would
// (SELECT field FROM table ORDER BY seq, a read-write connection that rolls
// back what a dead writer left); nothing when the file does not open as such.
std::optional<Rows> sqlRows(const std::string& file, const std::string& table,
                            const std::string& field);
// Runs SQL on a database file, creating it when missing; false on an error.
bool sqlExec(const std::string& file, const std::string& sql);
// PRAGMA integrity_check's answer ("ok" when sound).
std::string integrity(const std::string& file);

// Polls (bounded) until `path` exists and is not empty.
bool waitForFile(const std::string& path, int timeoutMs = 5000);

// Shell-free file helpers for names holding any byte.
void writeBytes(const std::string& path, const std::string& bytes);
void copyExecutable(const std::string& from, const std::string& to);

}  // namespace trovix::testing
