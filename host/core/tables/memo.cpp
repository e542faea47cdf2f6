// The rows of this process's last refill of each table, kept while the file
// is unchanged, so that binding a list to them reads nothing back.
#include <map>

#include "host/core/tables/internal.h"
#include "host/core/tables/wait.h"

namespace trovix::detail {

namespace {

struct Refill {
    std::optional<FileStamp> stamp;  // the file as the commit left it, when known
    std::vector<std::string> fields;
    std::vector<Column> columns;  // one per field, in the same order
    std::uint64_t event = 0;      // the event scope that committed it, 0 for none
    bool unbound = true;          // no list has been bound to it yet
};

std::map<std::pair<dev_t, ino_t>, Refill>& refills() {
    static std::map<std::pair<dev_t, ino_t>, Refill> map;
    return map;
}

}  // namespace

void rememberRefill(std::pair<dev_t, ino_t> id, const std::optional<FileStamp>& stamp,
                    std::vector<std::string> fields, std::vector<Column> columns) {
    refills()[id] =
        Refill{stamp, std::move(fields), std::move(columns), TableEventScope::current(), true};
}

void forgetRefill(std::pair<dev_t, ino_t> id) {
    refills().erase(id);
}

std::optional<Column> rememberedColumn(std::pair<dev_t, ino_t> id,
                                       const std::optional<FileStamp>& stamp,
                                       std::string_view field) {
    auto& map = refills();
    const auto it = map.find(id);
    if (it == map.end())
        return std::nullopt;
    Refill& refill = it->second;
    // The first list bound after the refill, in the same event, shows what
    // it committed even if another program has committed since: one window,
    // one listing. Otherwise only while the file is as the refill left it.
    const bool unchanged = stamp && refill.stamp && *stamp == *refill.stamp;
    const bool rightAfter =
        refill.unbound && refill.event != 0 && refill.event == TableEventScope::current();
    if (!rightAfter && !unchanged) {
        map.erase(it);
        return std::nullopt;
    }
    const int index = fieldIndex(refill.fields, field);
    if (index < 0)
        return std::nullopt;
    refill.unbound = false;
    return refill.columns[static_cast<std::size_t>(index)];
}

}  // namespace trovix::detail
