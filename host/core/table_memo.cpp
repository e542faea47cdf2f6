// The rows of this process's last refill of each table, kept while the file
// is unchanged, so that binding a list to them reads nothing back.
#include <map>

#include "host/core/table_internal.h"

namespace trovix::detail {

namespace {

struct Refill {
    FileStamp stamp;
    std::vector<std::string> fields;
    std::vector<Column> columns;  // one per field, in the same order
};

std::map<std::pair<dev_t, ino_t>, Refill>& refills() {
    static std::map<std::pair<dev_t, ino_t>, Refill> map;
    return map;
}

}  // namespace

void rememberRefill(const FileStamp& stamp, std::vector<std::string> fields,
                    std::vector<Column> columns) {
    refills()[stamp.id] = Refill{stamp, std::move(fields), std::move(columns)};
}

void forgetRefill(std::pair<dev_t, ino_t> id) {
    refills().erase(id);
}

std::optional<Column> rememberedColumn(const FileStamp& stamp, std::string_view field) {
    auto& map = refills();
    const auto it = map.find(stamp.id);
    if (it == map.end())
        return std::nullopt;
    if (!(it->second.stamp == stamp)) {
        // Changed by someone else since: read from the file from now on.
        map.erase(it);
        return std::nullopt;
    }
    const int index = fieldIndex(it->second.fields, field);
    if (index < 0)
        return std::nullopt;
    return it->second.columns[static_cast<std::size_t>(index)];
}

}  // namespace trovix::detail
