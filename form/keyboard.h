// The form's keys: the lists and the field that Tab visits, the controls
// that Escape and the Alt keys press, and what F5 does.
#pragma once

#include "host/core/base/result.h"

namespace trovix::form {

class TrovixForm;

// Tab visits drivesList, pathsList, Dateilist, currPath and Dateityp, in
// that order; the path list has the focus first. Escape and Alt+X press the
// Exit control, Alt+O the OK button; F5 moves to Verzeichnis again, as a
// double-click on it in the path list would, refreshing both lists (to the
// nearest directory above it that exists when it is gone);
// Backspace on a list and Alt+Up anywhere move to its parent the same way.
// Wherever the focus is, Alt+Home goes home, Ctrl+D bookmarks Verzeichnis,
// Ctrl+H shows or hides hidden entries, Ctrl+L puts the focus in currPath
// with its text selected, and Ctrl+Shift+N makes a new folder.
Status bindKeys(TrovixForm& trovix);

}  // namespace trovix::form
