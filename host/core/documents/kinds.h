// The two kinds of table document behind openTableDocument.
#pragma once

#include <memory>
#include <string>

#include "host/core/dbase/file.h"
#include "host/core/grid/grid.h"

namespace trovix::detail {

// One table named `name` (the file's base name).
std::unique_ptr<TableDocument> dbaseDocument(std::unique_ptr<DbaseFile> file, std::string name,
                                             std::string memoNote);
Result<std::unique_ptr<TableDocument>> sqliteDocument(const std::string& hostPath,
                                                      const std::string& subject, bool walMode);

}  // namespace trovix::detail
