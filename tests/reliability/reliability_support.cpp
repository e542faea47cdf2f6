// Shared pieces of the reliability tests: machines, the driver process,
// table reads, file helpers.
#include "tests/reliability/reliability_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "host/core/install/install.h"

namespace trovix::testing {

// The directories come first because the settings text names their paths, and the install step
// comes last because it reads that text back from the file. `extraSettings` lands after the
// [Windows] section, so it has to open a section of its own, as "[Libraries]\nplaywave = ..."
// does, unless it means to add to that one.
Machine::Machine(const std::string& extraSettings) {
    cRoot = dir.mkdir("c");
    winDir = dir.mkdir("c/win");
    workDir = dir.mkdir("c/work");
    tablesDir = dir / "tables";
    config = dir.write("host.ini", "[Drives]\nC = " + cRoot +
                                       "\nAutoMount = 0\n[Aliases]\nOstrel = " + tablesDir +
                                       "\n[Windows]\nDirectory = " + winDir + "\n" + extraSettings);
    // The first error reported ends construction, so a test never gets a half-installed machine.
    for (const Error& e : installMissing(settings()))
        throw std::runtime_error(e.message());
}

Settings Machine::settings() const {
    auto s = loadSettings(config, true, dir / "home", dir / "home/.local/share", workDir);
    if (!s)
        throw std::runtime_error(s.error().message());
    return *s;
}

std::unique_ptr<Host> Machine::host() const {
    return std::make_unique<Host>(settings(), workDir);
}

Driver::Driver(const std::vector<std::string>& args, const std::string& workDir) {
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the driver; the copy that dup2 puts on
    // standard output lacks the flag and survives execv.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argvStrings = {TROVIX_DRIVE_PROGRAM};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    // These pointers lead into `argvStrings`, which must not change or go away before execv.
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        // 126 means the directory could not be entered, 127 that the program did not start. _exit
        // leaves alone the stdio buffers and exit handlers inherited from the test process.
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end, read() would never report the end of the output after the
    // child's exit.
    close(pipeFds[1]);
    out_ = pipeFds[0];
}

Driver::~Driver() {
    // Killing first keeps the wait below from blocking on a driver that is still running.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    if (out_ >= 0)
        close(out_);
}

std::optional<std::string> Driver::line(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered text is served before the clock is looked at: if one read brings "begin 0\nend
        // 0 5\n", the next call returns "end 0 5" without polling. A last piece without a newline
        // is never returned.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string l = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            lines.push_back(l);
            return l;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // A timeout and an interrupted poll both go round again; the fixed deadline above ends the
        // loop.
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool Driver::waitFor(const std::string& prefix, int timeoutMs) {
    // `timeoutMs` starts anew for each line, so the whole wait may last longer. Skipped lines stay
    // in `lines`.
    while (auto l = line(timeoutMs)) {
        if (l->starts_with(prefix))
            return true;
    }
    return false;
}

// Once reaped, the pid may already name another process.
void Driver::kill() {
    if (!reaped_ && pid_ > 0)
        ::kill(pid_, SIGKILL);
}

int Driver::wait() {
    if (!reaped_) {
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    return status_;
}

namespace {

struct DbHandle {
    sqlite3* db = nullptr;
    ~DbHandle() { sqlite3_close(db); }
};

}  // namespace

std::optional<Rows> sqlRows(const std::string& file, const std::string& table,
                            const std::string& field) {
    DbHandle h;
    // Without the create flag a missing file is an error instead of a new, empty database.
    if (sqlite3_open_v2(file.c_str(), &h.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_busy_timeout(h.db, 20000);
    std::string sql = "SELECT \"" + field + "\" FROM \"" + table + "\" ORDER BY seq";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return std::nullopt;
    Rows out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // NULL becomes an empty string, and the byte count keeps text that holds zero bytes whole.
        out.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    }
    // The statement must go before `h` closes the connection, as sqlite3_close refuses while one
    // is open.
    sqlite3_finalize(st);
    // An error midway discards the rows already read, so a cut-off read cannot pass for a short
    // table.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return out;
}

bool sqlExec(const std::string& file, const std::string& sql) {
    DbHandle h;
    if (sqlite3_open(file.c_str(), &h.db) != SQLITE_OK)
        return false;
    return sqlite3_exec(h.db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string integrity(const std::string& file) {
    DbHandle h;
    if (sqlite3_open_v2(file.c_str(), &h.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return "cannot open";
    sqlite3_busy_timeout(h.db, 20000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h.db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(h.db);
    std::string answer;
    // Each problem found is a row, joined by "; ". A step that fails at once leaves the answer
    // empty, which differs from "ok" too.
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (!answer.empty())
            answer += "; ";
        answer += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return answer;
}

bool waitForFile(const std::string& path, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        struct stat st;
        // A file can exist before its writer has filled it, hence the size check.
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    // One write must take everything; a short count is reported as a failure, after the descriptor
    // is closed.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

void copyExecutable(const std::string& from, const std::string& to) {
    writeBytes(to, readFile(from));
    // writeBytes creates files without execute permission, so the mode is set afterwards, whatever
    // the umask.
    chmod(to.c_str(), 0755);
}

}  // namespace trovix::testing
