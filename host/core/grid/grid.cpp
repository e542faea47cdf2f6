// Reading a grid's rows whole, block after block.
#include "host/core/grid/grid.h"

#include <cstdint>

#include "host/core/base/translate.h"

namespace trovix {

// Gathers a span of rows from any grid through its read(), asking again for what is left until the
// span is full or an empty block shows that the table has no more. The first error ends it, and
// the rows gathered so far are given up. A document that does not override openAgain() refuses to
// be read afresh.
Result<std::vector<GridRow>> Grid::rows(std::size_t first, std::size_t count) {
    std::vector<GridRow> out;
    const std::size_t end = first + count;
    std::size_t at = first;
    while (at < end) {
        // SIZE_MAX puts no bound on the text, so a block is cut short only by the grid itself.
        auto block = read(at, end - at, SIZE_MAX);
        if (!block)
            return block.error();
        GridBlock& b = block.value();
        if (b.rows.empty())
            break;
        if (b.first > at) {  // read from the end: the rows before it come first
            // Asked for [0, 10) and given rows 6 to 9, this fetches [0, 6) first; `at` then
            // becomes 10 and the loop ends.
            auto before = rows(at, b.first - at);
            if (!before)
                return before;
            for (GridRow& row : before.value())
                out.push_back(std::move(row));
        }
        at = b.first + b.rows.size();
        for (GridRow& row : b.rows)
            out.push_back(std::move(row));
    }
    return out;
}

Result<std::unique_ptr<TableDocument>> TableDocument::openAgain() const {
    return Error{N_("Cannot open table"), kind(), _("it cannot be read again")};
}

}  // namespace trovix
