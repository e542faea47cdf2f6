// The Trovix form's objects, as data the engine loads.
#pragma once

#include "host/engine/formdef.h"

namespace trovix::form {

// Every object of the form in tree order: the form, its page, then the
// page's objects, each part of a button or box right after it.
const engine::FormDef& objectTable();

// Names of the three pictures, as the Bitmap objects carry them.
inline constexpr const char* kCheckPicture = "check";
inline constexpr const char* kExitUpPicture = "exitUp";
inline constexpr const char* kExitDownPicture = "exitDown";

}  // namespace trovix::form
