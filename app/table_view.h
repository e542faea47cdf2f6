// `trovix --table FILE [TABLE]`: one table window alone, as the navigator
// starts it for a table it opens, under limits of its own.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"
#include "host/core/base/result.h"
#include "host/core/paths/dospath.h"

namespace trovix::qt {
class TableWindow;
}

namespace trovix::app {

// Opens FILE (a host path; a relative one from `cwd`) in a table window
// titled with its DOS path on `drives` (its host path where no drive holds
// it), not yet shown. TABLE is the table or view to show, named as the
// file names it or as the window's chooser does ("big (view)"). An Error
// when FILE is no table or holds no such one.
Result<qt::TableWindow*> openTableAlone(const DriveMap& drives, const std::string& file,
                                        const std::optional<std::string>& table,
                                        const std::string& cwd);

// The whole run, `line.table` set: the settings for the drives, the window
// system, the limits from the environment (kTableLimitsVariable), the
// window until it is closed. Gives the exit status: 0 once closed, 1 when
// FILE is no table, 2 for bad settings or no display.
int runTableView(const CommandLine& line, char** argv, const std::string& cwd);

}  // namespace trovix::app
