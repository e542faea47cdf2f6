// The table view's limits and the words for its end.
#include "host/core/processes/table_process.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <string_view>

#include "host/core/base/translate.h"

namespace trovix {

namespace {

std::string megabytes(std::size_t bytes) {
    return std::to_string(bytes >> 20);
}

// The line a failed allocation leaves, made while there is memory to make it.
char outOfMemoryLine[512];
std::size_t outOfMemoryLength = 0;

[[noreturn]] void outOfMemory() {
    ssize_t n;
    do {
        n = ::write(STDERR_FILENO, outOfMemoryLine, outOfMemoryLength);
    } while (n < 0 && errno == EINTR);
    _exit(kTableExitMemory);
}

// Qt reports a failed allocation of its own by throwing bad_alloc, which no
// event handler catches.
[[noreturn]] void terminated() {
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            outOfMemory();
        } catch (...) {
        }
    }
    std::abort();
}

// Private writable memory in use now (heap, anonymous mappings, stacks), in
// bytes: what RLIMIT_DATA counts.
std::size_t dataInUse() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmData:", 0) == 0)
            return static_cast<std::size_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) << 10;
    }
    return 0;
}

// Lowers the soft limit to `wanted` (never raises it), the hard one to
// `hard` where that is lower than it is.
Status lower(int resource, rlim_t wanted, rlim_t hard, const char* what) {
    rlimit now{};
    if (::getrlimit(resource, &now) != 0)
        return Error{N_("Cannot limit"), _(what), std::strerror(errno)};
    rlimit next = now;
    if (next.rlim_max == RLIM_INFINITY || hard < next.rlim_max)
        next.rlim_max = hard;
    if (next.rlim_cur == RLIM_INFINITY || wanted < next.rlim_cur)
        next.rlim_cur = wanted;
    if (next.rlim_cur > next.rlim_max)
        next.rlim_cur = next.rlim_max;
    if (::setrlimit(resource, &next) != 0)
        return Error{N_("Cannot limit"), _(what), std::strerror(errno)};
    return {};
}

bool readNumber(std::string_view text, unsigned long long& out) {
    if (text.empty() || text.size() > 18)
        return false;
    unsigned long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned long long>(c - '0');
    }
    out = n;
    return true;
}

}  // namespace

std::string tableLimitsEntry(const TableLimits& limits) {
    return std::string(kTableLimitsVariable) + "=memory=" + std::to_string(limits.memoryBytes) +
           ",cpu=" + std::to_string(limits.processorTime.count()) +
           ",files=" + std::to_string(limits.fileBytes);
}

TableLimits readTableLimits(const char* value) {
    TableLimits limits;
    if (!value)
        return limits;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t eq = part.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view name = part.substr(0, eq);
        unsigned long long n = 0;
        if (!readNumber(part.substr(eq + 1), n) || n == 0)
            continue;
        if (name == "memory")
            limits.memoryBytes = static_cast<std::size_t>(n);
        else if (name == "cpu")
            limits.processorTime = std::chrono::seconds(static_cast<long long>(n));
        else if (name == "files")
            limits.fileBytes = static_cast<std::size_t>(n);
    }
    return limits;
}

Status applyTableLimits(const TableLimits& limits) {
    // A file made to crash the view leaves no core file behind.
    if (Status s = lower(RLIMIT_CORE, 0, 0, N_("core files")); !s)
        return s;
    // Past the soft limit SIGXCPU ends the process; the hard one is a
    // backstop should that signal be held.
    const auto seconds = static_cast<rlim_t>(limits.processorTime.count());
    if (Status s = lower(RLIMIT_CPU, seconds, seconds + 5, N_("processor time")); !s)
        return s;
    // A write past it fails with EFBIG instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const auto files = static_cast<rlim_t>(limits.fileBytes);
    if (Status s = lower(RLIMIT_FSIZE, files, RLIM_INFINITY, N_("file size")); !s)
        return s;

    const std::string line =
        "trovix: " +
        fill(_("The table view needed more than {1} MB"), {megabytes(limits.memoryBytes)}) + "\n";
    outOfMemoryLength = std::min(line.size(), sizeof outOfMemoryLine);
    std::memcpy(outOfMemoryLine, line.data(), outOfMemoryLength);
    std::set_new_handler(outOfMemory);
    std::set_terminate(terminated);
    if (!kTableMemoryLimited)
        return {};
    // RLIMIT_DATA counts what the view allocates (heap, anonymous mappings,
    // thread stacks) and not the libraries and fonts mapped from files, as
    // RLIMIT_AS would.
    const auto memory = static_cast<rlim_t>(dataInUse() + limits.memoryBytes);
    if (Status s = lower(RLIMIT_DATA, memory, RLIM_INFINITY, N_("memory")); !s)
        return s;
    return {};
}

std::optional<std::string> describeTableEnd(const std::string& dosPath, const EarlyEnd& end,
                                            const TableLimits& limits) {
    const char* why = nullptr;
    std::string part;
    // What it said last, where that can tell more than its status.
    std::string_view said = end.lastLine;
    if (said.rfind("trovix: ", 0) == 0)
        said.remove_prefix(8);
    bool tell = false;
    if (end.how == EarlyEnd::How::Running) {
        return std::nullopt;
    } else if (end.how == EarlyEnd::How::Exited) {
        switch (end.code) {
            case 0:
                return std::nullopt;
            case kTableExitNoTable: {
                // Its own line names the file and what it is not.
                if (said.empty())
                    return fill(_("Cannot open table {1}"), {dosPath});
                return std::string(said);
            }
            case kTableExitMemory:
                why = _("The table view of {1} stopped: it needed more than {2} MB");
                part = megabytes(limits.memoryBytes);
                break;
            default:
                why = _("The table view of {1} stopped: it failed with status {2}");
                part = std::to_string(end.code);
                tell = true;
                break;
        }
    } else {
        const char* name = strsignal(end.code);
        const std::string signal =
            std::to_string(end.code) + (name ? std::string(", ") + name : std::string());
        switch (end.code) {
            case SIGXCPU:
                why =
                    _("The table view of {1} stopped: it used more than {2} seconds of "
                      "processor time");
                part = std::to_string(limits.processorTime.count());
                break;
            case SIGKILL:
                why = _("The table view of {1} stopped: it was killed (signal {2})");
                part = signal;
                break;
            case SIGSEGV:
            case SIGBUS:
            case SIGILL:
            case SIGFPE:
            case SIGABRT:
                why = _("The table view of {1} stopped: it crashed (signal {2})");
                part = signal;
                tell = true;
                break;
            default:
                why = _("The table view of {1} stopped: it was ended (signal {2})");
                part = signal;
                break;
        }
    }
    std::string line = fill(why, {dosPath, part});
    if (tell && !said.empty())
        line += ": " + std::string(said);
    return line;
}

}  // namespace trovix
