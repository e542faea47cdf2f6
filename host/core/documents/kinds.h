// The two kinds of table document behind openTableDocument, and what each
// keeps of how it was opened, to open the file again as it is now.
#pragma once

#include <memory>
#include <string>

#include "host/core/dbase/file.h"
#include "host/core/grid/grid.h"

namespace trovix::detail {

struct DocumentOrigin {
    std::string hostPath, subject;
    ReadLimits limits;
};

// One table named `name` (the file's base name).
std::unique_ptr<TableDocument> dbaseDocument(std::unique_ptr<DbaseFile> file, std::string name,
                                             std::string memoNote,
                                             const DocumentOrigin& origin = {});
Result<std::unique_ptr<TableDocument>> sqliteDocument(const DocumentOrigin& origin, bool walMode);

}  // namespace trovix::detail
