// Where --start moves the form: a host or DOS path, made a DOS directory
// the form can show.
#pragma once

#include <optional>
#include <string>

#include "host/core/base/result.h"

namespace trovix {
class Host;
}

namespace trovix::app {

struct StartDir {
    std::string dos;                  // the directory, ending in '\'
    std::optional<std::string> note;  // for the status line when it moved up
};

// `given` is a DOS path ("C:\DATA", "h:\src\") or a host path, absolute or
// relative to `workingDir`. A directory that does not exist gives its
// nearest existing parent and a note saying so; a path no mapped drive can
// name is an Error.
Result<StartDir> resolveStartDir(const Host& host, const std::string& given,
                                 const std::string& workingDir);

}  // namespace trovix::app
