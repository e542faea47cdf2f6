// The directory picker's answer.
#include "form/picker.h"

#include <sys/stat.h>

#include "host/core/base/translate.h"
#include "host/core/system/host.h"

namespace trovix::form {

Result<std::string> pickerAnswer(const Host& host, const std::string& value, bool dos) {
    // A script would cd into whatever it is given: an empty line or a
    // directory that is gone is a failure, not an answer.
    if (value.empty())
        return Error{N_("Cannot hand back a directory"), "", _("none is chosen")};
    auto path = host.toHost(value);
    if (!path)
        return Error{N_("Cannot hand back"), value, _("no drive holds it")};
    struct stat st;
    if (::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Error{N_("Cannot hand back"), value, _("the directory no longer exists")};
    if (dos)
        return value;
    if (path->empty() || path->back() != '/')
        *path += '/';
    return *path;
}

}  // namespace trovix::form
