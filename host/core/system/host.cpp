// The host's system procedures and status-line reporting.
#include "host/core/system/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/core/processes/launcher.h"
#include "host/core/system/profile.h"
#include "host/core/text/text.h"

namespace trovix {

namespace {

// A bare program name that means this program itself.
constexpr const char* kOwnName = "trovix";

}  // namespace

// Joins the parts that are present: "Cannot start", "EDIT" and "no such program" give "Cannot
// start EDIT: no such program". Without `op` the line begins with "Failed".
std::string Error::message() const {
    std::string line = op.empty() ? std::string("Failed") : op;
    if (!subject.empty())
        line += " " + subject;
    if (!reason.empty())
        line += ": " + reason;
    return line;
}

Host::Host(Settings settings, std::string hostWorkingDir)
    : settings_(std::move(settings)), hostWorkingDir_(std::move(hostWorkingDir)) {}

void Host::setReporter(Reporter reporter) {
    reporter_ = std::move(reporter);
}

void Host::report(const Error& error) {
    message(error.message());
}

void Host::message(const std::string& line) {
    if (reporter_) {
        reporter_(line);
    } else {
        std::fprintf(stderr, "trovix: %s\n", line.c_str());
    }
}

std::optional<std::string> Host::toHost(std::string_view dos) const {
    return dosToHost(settings_.drives, dos);
}

std::optional<std::string> Host::toDos(std::string_view host) const {
    return hostToDos(settings_.drives, host);
}

std::optional<std::string> Host::aliasDir(std::string_view alias) const {
    std::string name(alias);
    // Both colons must be there to be taken off. The size check keeps a lone ":" from counting as
    // its own closing colon, which would make the length `size() - 2` wrap around.
    if (name.size() >= 2 && name.front() == ':' && name.back() == ':') {
        name = name.substr(1, name.size() - 2);
    }
    auto it = settings_.aliases.find(toUpperAscii(name));
    if (it == settings_.aliases.end())
        return std::nullopt;
    return it->second;
}

namespace {

// A DOS path without its final '\', except that a drive root keeps none: "C:".
std::string withoutFinalSeparator(std::string dos) {
    while (!dos.empty() && dos.back() == '\\')
        dos.pop_back();
    return dos;
}

// Gives "" for a host path that the drive map cannot express, so callers of the three directory
// methods below must expect an empty answer.
std::string dosOrEmpty(const Host& host, const std::string& hostPath) {
    return withoutFinalSeparator(host.toDos(hostPath).value_or(""));
}

}  // namespace

std::string Host::windowsDir() const {
    return dosOrEmpty(*this, settings_.windowsDir);
}
std::string Host::windowsSystemDir() const {
    return dosOrEmpty(*this, settings_.windowsSystemDir);
}
std::string Host::workingDir() const {
    return dosOrEmpty(*this, hostWorkingDir_);
}

bool Host::isDir(std::string_view dos) const {
    auto host = toHost(dos);
    struct stat st;
    return host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Host::isFile(std::string_view dos) const {
    auto host = toHost(dos);
    struct stat st;
    return host && stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Host::exists(std::string_view dos) const {
    auto host = toHost(dos);
    struct stat st;
    // `lstat` looks at the entry itself, so a link whose target is gone still exists here, while
    // `isFile` and `isDir` both say no.
    return host && lstat(host->c_str(), &st) == 0;
}

std::string Host::readProfileString(std::string_view file, std::string_view section,
                                    std::string_view key) const {
    auto host = toHost(file);
    return host ? readProfileFile(*host, section, key) : std::string();
}

Status Host::execute(std::string_view program, const std::vector<std::string>& args) {
    std::string path;
    std::string name(program);
    if (auto nul = name.find('\0'); nul != std::string::npos) {
        // The system would read the name only up to the NUL: another program.
        Error e{"Cannot start", name.substr(0, nul), "the program's name holds a NUL byte"};
        report(e);
        return e;
    }
    // The order of these cases decides what a name means: a DOS path on a mapped drive, then
    // anything with a '/', then this program's own name once `setProgram` has given its path, and
    // last a search. A DOS path on an unmapped drive falls through to the later cases.
    if (auto parsed = parseDosPath(name); parsed && settings_.drives.root(parsed->drive)) {
        path = toHost(name).value_or("");
    } else if (name.find('/') != std::string::npos) {
        path = name;
    } else if (!program_.empty() && name == kOwnName) {
        path = program_;
    } else {
        std::vector<std::string> dirs = {settings_.windowsDir, settings_.windowsSystemDir};
        if (const char* env = std::getenv("PATH")) {
            StringArray pieces;
            breakApart(env, pieces, ":");
            for (const auto& d : pieces.items()) {
                // An empty piece, as between the colons of "/bin::/usr/bin", would by Unix custom
                // mean the current directory; it is left out of the search.
                if (!d.empty())
                    dirs.push_back(d);
            }
        }
        path = findProgram(name, dirs);
        if (path.empty()) {
            Error e{"Cannot start", name,
                    "no such program in the Windows directory, the system "
                    "directory or PATH"};
            report(e);
            return e;
        }
    }
    std::vector<std::string> hostArgs;
    hostArgs.reserve(args.size());
    for (const auto& a : args) {
        auto parsed = parseDosPath(a);
        // Only an argument on a mapped drive is translated; others, such as options, pass
        // unchanged. One entry is added for each argument, so `hostArgs` and `args` keep the same
        // positions.
        if (parsed && settings_.drives.root(parsed->drive)) {
            hostArgs.push_back(toHost(a).value_or(a));
        } else {
            hostArgs.push_back(a);
        }
    }
    // A launcher set by `setLaunch` turns this shortcut off and so receives table requests like
    // any other. `hostArgs` carries the host path for the new process, while `args[1]` keeps the
    // name as the caller wrote it, for messages.
    if (!launch_ && !program_.empty() && path == program_ && hostArgs.size() >= 2 &&
        hostArgs[0] == "--table")
        return startTableView(hostArgs, args[1]);
    // Stays -1 unless `launchDetached` stores a descriptor here. It is asked for one only when
    // there is a loop to watch it, and `watchLaunch` then takes it over and closes it.
    int outcome = -1;
    Status started = launch_
                         ? launch_(path, hostArgs)
                         : launchDetached(path, hostArgs, loop_ ? &outcome : nullptr, launchWindow);
    if (!started) {
        // Name the program as the form and the user know it.
        Error e = started.error();
        e.subject = name;
        report(e);
        return e;
    }
    if (outcome >= 0)
        watchLaunch(outcome, name);
    return started;
}

Status Host::viewTable(std::string_view dos) {
    const auto hostPath = toHost(dos);
    if (!hostPath) {
        Error e{"Cannot open table", std::string(dos), "no drive holds it"};
        report(e);
        return e;
    }
    return startTableView({"--table", *hostPath}, std::string(dos));
}

// Puts the settings file in front of the given arguments: "--table", P becomes "--config", F,
// "--table", P. `dos` serves only for messages, so the user reads the DOS name and not the host
// path.
Status Host::startTableView(std::vector<std::string> args, const std::string& dos) {
    if (program_.empty()) {
        Error e{"Cannot open table", dos, "the table view's program is not known"};
        report(e);
        return e;
    }
    // It reads the settings this program read, for the same drives.
    if (!settings_.configFile.empty())
        args.insert(args.begin(), {"--config", settings_.configFile});
    LaunchRequest request;
    request.window = std::nullopt;  // its end is told whenever it comes
    // The limits travel to the new process as an environment entry, so its command line stays as
    // built above.
    request.environment = {tableLimitsEntry(tableLimits)};
    auto launched = launchDetached(program_, args, request, loop_ != nullptr);
    if (!launched) {
        Error e{"Cannot open table", dos,
                "the table view " + program_ + " cannot start: " + launched.error().reason};
        report(e);
        return e;
    }
    if (loop_)
        watchTableView(*launched, dos);
    return {};
}

void Host::watchTableView(const Launched& launched, const std::string& dos) {
    tableViews_.push_back(launched.pid);
    // The callback needs the id that `watch` returns only after the callback has been made. Both
    // share this holder, which is filled in by the assignment below.
    auto id = std::make_shared<EventLoop::Id>(0);
    // The callback may run after the host is gone, so it uses its own copy of the loop pointer and
    // not `loop_`. `alive_` goes with the host, so an expired `alive` means that no member may be
    // touched.
    EventLoop* loop = loop_;
    std::weak_ptr<int> alive = alive_;
    const int outcome = launched.outcome;
    const int pid = launched.pid;
    *id = loop->watch(outcome, EventLoop::Ready::Input, [this, loop, alive, outcome, pid, dos, id] {
        // Unwatched before the descriptor is closed, as the system may give a closed number to
        // another file, which the loop would then poll by mistake. This and the close come before
        // the `alive` check, so the descriptor is released even without a host.
        loop->unwatch(*id);
        const std::optional<EarlyEnd> end = readEarlyEnd(outcome);
        ::close(outcome);
        if (alive.expired())
            return;
        // The pid leaves the list before the end is examined, so it also goes when nothing is
        // known of how the view ended.
        std::erase(tableViews_, pid);
        if (!end)
            return;  // its watcher was killed: nothing is known
        // No line means nothing to tell. `alive` is tested again inside the posted task, because
        // the host may go between the posting and the running.
        if (auto line = describeTableEnd(dos, *end, tableLimits))
            loop->post([this, alive, line = *line] {
                if (!alive.expired())
                    message(line);
            });
    });
}

// Takes over `outcome` and closes it after the one reading. As in `watchTableView`, the shared
// holder gives the callback its own id.
void Host::watchLaunch(int outcome, const std::string& program) {
    auto id = std::make_shared<EventLoop::Id>(0);
    ++launchesWatched_;
    *id = loop_->watch(outcome, EventLoop::Ready::Input, [this, outcome, program, id] {
        loop_->unwatch(*id);
        // The count falls before the message is posted, so `launchesWatched()` can be 0 while a
        // failure line is still waiting to be shown.
        --launchesWatched_;
        const std::optional<EarlyEnd> end = readEarlyEnd(outcome);
        ::close(outcome);
        // A program that ended well, or of which no early end was read, leaves the status line
        // alone.
        if (end && end->failed())
            loop_->post([this, line = describeEarlyEnd(program, *end)] { message(line); });
    });
}

SplitName splitFullFileName(std::string_view full) {
    SplitName out;
    splitFullFileName(full, out);
    return out;
}

// Cuts `full` into views first and copies them into `out` at the end. `full` must therefore not
// view one of `out`'s own strings, which the first copies could overwrite.
void splitFullFileName(std::string_view full, SplitName& out) {
    std::string_view rest = full;
    std::string_view drive, path;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    // Only '\' separates directories here; a '/' stays part of the name. Without a '\' the path is
    // empty: "C:README.TXT" gives "C:", "", "README" and ".TXT".
    auto slash = rest.find_last_of('\\');
    std::string_view file = rest;
    if (slash != std::string_view::npos) {
        path = rest.substr(0, slash + 1);
        file = rest.substr(slash + 1);
    }
    // Searched in the file part alone, so a dot in a directory name does not count. "A.TAR.GZ"
    // gives "A.TAR" and ".GZ", and "README." gives the extension ".".
    auto dot = file.find_last_of('.');
    // A leading dot belongs to the name, as on Unix: ".profile" has no extension.
    if (dot == std::string_view::npos || dot == 0)
        dot = file.size();
    // The four parts joined in this order give `full` again, character for character.
    out.drive.assign(drive);
    out.path.assign(path);
    out.name.assign(file.substr(0, dot));
    out.ext.assign(file.substr(dot));
}

}  // namespace trovix
