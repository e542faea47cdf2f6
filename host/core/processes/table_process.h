// The table view as a process of its own: the limits it runs under, how
// they reach it, and what the navigator says of its end.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "host/core/base/result.h"
#include "host/core/processes/launcher.h"

namespace trovix {

// A table file is input from anywhere: these bound what one window may
// take of the machine.
struct TableLimits {
    // Memory above what the process holds once its window system is up,
    // its fonts read.
    std::size_t memoryBytes = std::size_t{256} << 20;
    std::chrono::seconds processorTime{300};
    // Each file it writes, which can only be SQLite's temporary files:
    // past it a write fails and the statement with it.
    std::size_t fileBytes = std::size_t{256} << 20;
};

// The exit statuses of `trovix --table` beside 0 (the window was closed).
constexpr int kTableExitNoTable = 1;  // with the reason on standard error
constexpr int kTableExitUsage = 2;
constexpr int kTableExitMemory = 3;  // it needed more memory than its limit

// The environment entry by which the navigator hands its limits to the
// table process, and the reading of its value (nullptr: the defaults; a
// part that does not read keeps its default).
constexpr const char* kTableLimitsVariable = "TROVIX_TABLE_LIMITS";
std::string tableLimitsEntry(const TableLimits& limits);
TableLimits readTableLimits(const char* value);

// In the table process, once its window system is up: core dumps off,
// the limits set (a limit already lower stays), and a failed allocation
// ends the process with kTableExitMemory and a line on standard error.
// A sanitizer build keeps no memory limit: its shadow memory is counted.
Status applyTableLimits(const TableLimits& limits);

// Whether applyTableLimits bounds memory: AddressSanitizer's shadow memory
// would count against the limit, so its builds set none.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kTableMemoryLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kTableMemoryLimited = false;
#else
inline constexpr bool kTableMemoryLimited = true;
#endif
#else
inline constexpr bool kTableMemoryLimited = true;
#endif

// What the status line says of a table view's end, for the file `dosPath`:
// nothing for a window closed; the process's own line for a file that is
// no table; else why it stopped, e.g. "The table view of C:\BIG.DB
// stopped: it needed more than 256 MB".
std::optional<std::string> describeTableEnd(const std::string& dosPath, const EarlyEnd& end,
                                            const TableLimits& limits);

}  // namespace trovix
