// The busy cursor over a step of the form that may take long: a
// double-click, a committed pattern, Enter or F5.
#pragma once

namespace trovix::qt {

// NOTE: the form's methods run on the event thread to their end, so no
// timer can fire during a long one and no cursor set later could show.
// The busy cursor is therefore set before every such step and taken away
// after it: over a quick step it is gone before anyone sees it, over a
// long one (a directory of many entries, a slow disk) it stays until the
// step is done. The window system shows a cursor change at once, without
// waiting for the event loop.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Takes the busy cursor away while the user must act in the middle of
    // a step (a message box), and brings it back after.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        int paused_ = 0;
    };

private:
    static int shown_;  // steps in progress, each with its cursor on Qt's stack
};

}  // namespace trovix::qt
