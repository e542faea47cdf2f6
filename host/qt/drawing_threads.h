// The threads the toolkit draws with.
#pragma once

namespace trovix::qt {

// Once the QApplication exists, before the window is made: one drawing
// thread, started at once.
void startDrawingThread();

}  // namespace trovix::qt
