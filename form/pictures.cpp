// The form's pictures, compiled in from the XPM files that
// tools/make_pictures.py draws.
#include "form/pictures.h"

#include "form/objects.h"

namespace trovix::form {

namespace {
#include "form/pictures/check.xpm"
#include "form/pictures/exitDown.xpm"
#include "form/pictures/exitUp.xpm"
}  // namespace

const char* const* pictureXpm(std::string_view name) {
    if (name == kCheckPicture)
        return check_xpm;
    if (name == kExitUpPicture)
        return exitUp_xpm;
    if (name == kExitDownPicture)
        return exitDown_xpm;
    return nullptr;
}

}  // namespace trovix::form
