// List bindings: a list shows one column of a table as it stands when bound.
#include "host/engine/datasource.h"

#include "host/core/base/translate.h"
#include "host/core/system/host.h"
#include "host/core/tables/tcursor.h"
#include "host/core/text/text.h"
#include "host/engine/form.h"

namespace trovix::engine {

// Peels the text from the outside in: the brackets, the alias between two colons, then table and
// field around a single dot. In "[:Ostrel:dirs.directory]" the second colon is at index 7 of the
// inner text, so the alias is ":Ostrel:" and the rest splits into "dirs" and "directory". An empty
// part anywhere gives nothing.
std::optional<ColumnSource> parseDataSource(std::string_view binding) {
    const std::string text = trim(binding);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return std::nullopt;
    // The views below point into the local `text`, so the result must copy them into strings
    // before returning.
    std::string_view inner(text);
    inner = inner.substr(1, inner.size() - 2);
    if (inner.empty() || inner.front() != ':')
        return std::nullopt;
    const auto aliasEnd = inner.find(':', 1);
    if (aliasEnd == std::string_view::npos || aliasEnd == 1)
        return std::nullopt;
    const std::string_view rest = inner.substr(aliasEnd + 1);
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size())
        return std::nullopt;
    const std::string_view field = rest.substr(dot + 1);
    if (field.find('.') != std::string_view::npos)
        return std::nullopt;
    return ColumnSource{std::string(inner.substr(0, aliasEnd + 1)),
                        std::string(rest.substr(0, dot)), std::string(field)};
}

namespace {

// More than the tallest list shows at once.
constexpr std::size_t kRowsBeforeFirstPaint = 64;

}  // namespace

// On a field that holds a list, the rows go to that list, while both objects remember the binding
// text.
void Object::setDataSource(std::string_view binding) {
    Object* target = listObject();
    if (!target)
        target = this;
    dataSource_ = std::string(binding);
    target->dataSource_ = dataSource_;

    Items items;
    std::function<Items()> rest;
    if (auto source = parseDataSource(binding)) {
        const bool held = form_.holdsListRows();
        auto column = held ? readColumnStart(form_.host(), source->alias, source->table,
                                             source->field, kRowsBeforeFirstPaint)
                           : readColumn(form_.host(), source->alias, source->table, source->field);
        if (column) {
            items = std::move(column).value();
            // A start shorter than 64 rows is taken as the whole column; with 64 or more, the full
            // read is put off.
            if (held && items->size() >= kRowsBeforeFirstPaint) {
                // The closure outlives this call, so it copies the source; it keeps only a
                // reference to the host.
                rest = [&host = form_.host(), source = *source]() -> Items {
                    auto whole = readColumn(host, source.alias, source.table, source.field);
                    if (whole)
                        return std::move(whole).value();
                    host.report(whole.error());
                    return nullptr;  // the first rows stay
                };
            }
        } else if (tableHeldElsewhere(column.error())) {
            // The table keeps its rows, and so does the list that shows them.
            form_.host().report(column.error());
            return;
        } else {
            form_.host().report(column.error());
        }
    } else {
        form_.host().report(
            Error{N_("Cannot bind list"), name(),
                  fill(_("\"{1}\" is not of the form [:alias:table.field]"), {binding})});
    }
    // Nothing is selected until a method chooses an item.
    target->list_.replace(std::move(items), 0);
    // Set even when empty, so that a read left over from an earlier binding cannot fill this list
    // later.
    target->list_.rest_ = std::move(rest);
}

}  // namespace trovix::engine
