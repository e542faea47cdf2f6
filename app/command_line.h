// The program's command line: its options and their checks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/core/result.h"

namespace trovix::app {

struct CommandLine {
    std::optional<std::string> config;      // --config FILE
    std::optional<std::string> start;       // --start DIR
    std::optional<std::string> screenshot;  // --screenshot FILE
    bool pick = false;                      // --pick
    bool dos = false;                       // --dos, with --pick only
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name. Options take their value as
// the next argument or after '=' (--config=FILE). An unknown option, a
// missing value or a stray argument is an Error.
Result<CommandLine> parseCommandLine(const std::vector<std::string>& args);

// The --help text.
std::string usage();

}  // namespace trovix::app
