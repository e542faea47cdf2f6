// The directory picker's answer.
#include "app/picker.h"

#include "host/core/host.h"

namespace trovix::app {

std::optional<std::string> pickerAnswer(const Host& host, const std::string& value, bool dos) {
    if (dos)
        return value;
    auto path = host.toHost(value);
    if (!path)
        return std::nullopt;
    if (path->empty() || path->back() != '/')
        *path += '/';
    return path;
}

}  // namespace trovix::app
