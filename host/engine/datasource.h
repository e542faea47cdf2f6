// A list's DataSource text, "[:Ostrel:dirs.directory]", taken apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trovix::engine {

struct ColumnSource {
    std::string alias;  // ":Ostrel:", colons kept
    std::string table;  // "dirs", named without ".db"
    std::string field;  // "directory"
};

// Nothing when the text is not "[" alias table "." field "]".
std::optional<ColumnSource> parseDataSource(std::string_view binding);

}  // namespace trovix::engine
