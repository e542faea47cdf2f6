// The threads the toolkit draws with, and the one that reads its fonts.
#pragma once

namespace trovix::qt {

// As early as the program knows it will show a window, before the
// QApplication: the font configuration is read on a thread of its own
// (its files parsed, its caches mapped) while the toolkit starts.
void startFontConfiguration();

// Made right after the QApplication and gone before it: that thread goes
// on to fill the toolkit's font database, which the first text measured
// needs, while this thread makes the window and opens the form's tables.
// Its end waits for the thread.
class FontDatabaseFill {
public:
    FontDatabaseFill();
    ~FontDatabaseFill();
    FontDatabaseFill(const FontDatabaseFill&) = delete;
    FontDatabaseFill& operator=(const FontDatabaseFill&) = delete;
};

// Before the first text is measured: returns once that thread has filled
// the font database (at once when no thread fills it). The toolkit would
// fill it itself otherwise, reading the font configuration a second time
// while the thread still reads it.
void waitForFonts();

// Once the QApplication exists, before the window is made: one drawing
// thread, started at once.
void startDrawingThread();

}  // namespace trovix::qt
