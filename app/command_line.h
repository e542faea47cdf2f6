// The program's command line: its options and their checks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/core/base/result.h"

namespace trovix::app {

struct CommandLine {
    std::optional<std::string> config;      // --config FILE
    std::optional<std::string> start;       // --start DIR, or a lone DIR
    std::optional<std::string> screenshot;  // --screenshot FILE
    std::optional<std::string> table;       // --table FILE: one table window alone
    std::optional<std::string> tableName;   // with --table, the TABLE after FILE
    bool pick = false;                      // --pick
    bool dos = false;                       // --dos, with --pick only
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name. Options take their value as
// the next argument or after '=' (--config=FILE). One argument that is no
// option is the start directory, as a file manager's "Open with" gives it;
// after "--" every argument is one. With --table that argument is the
// table to show, and only --config may come beside it. An unknown option,
// a missing value, a second directory or a directory given both ways is an
// Error.
Result<CommandLine> parseCommandLine(const std::vector<std::string>& args);

// The --help text; it ends with where to report bugs.
std::string usage();

// The --version text: version, copyright and licence.
std::string versionText();

}  // namespace trovix::app
