// What a screen reader learns of the form's objects: a role from the
// object's kind, its name from its label, a field's value, and a press
// action on the OK button and the Exit control.
#pragma once

namespace trovix::qt {

// Makes Qt describe every ObjectWidget so; once per process is enough,
// more calls do nothing.
void installAccessibility();

}  // namespace trovix::qt
