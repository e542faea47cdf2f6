// The toolkit's own texts (a field's context menu, a scroll bar's) in the
// language Trovix's catalogue speaks.
#pragma once

class QCoreApplication;

namespace trovix::app {

// Installs Qt's translations for the language of the catalogue in use, so
// that the toolkit never speaks another language than Trovix does; without
// a catalogue, or without Qt's translations installed, it stays English.
void useToolkitTranslations(QCoreApplication& application);

}  // namespace trovix::app
