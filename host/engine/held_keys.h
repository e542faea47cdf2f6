// Which keys are held down, known from every press and release the view
// sees, and which keys go on acting while they are held.
#pragma once

#include <cstdint>
#include <map>

namespace trovix::engine {

struct KeyPress;
struct KeyRelease;

// The moving keys: held down, they go on moving (the arrows, Page Up and
// Down, Home and End, Tab and Backtab, and typed letters, which select as
// they are typed). Every other key, and any of these with a modifier,
// acts once per press.
bool movesWhenHeld(const KeyPress& press);

class HeldKeys {
public:
    // Records the press; true when it comes from holding its key down
    // rather than from pressing it. The toolkit's repeat flag is believed
    // when it is set, but on a busy machine it may be missing: X sends each
    // repeat as a release and a press with the same time, and the toolkit
    // sees the pair only if both have arrived when it looks. So a press is
    // also a repeat when its key is down already, or when the key's last
    // release came at the press's own time.
    bool isRepeat(const KeyPress& press);
    void released(const KeyRelease& release);
    // The window lost the keyboard: keys let go meanwhile send it no release.
    void lost();

private:
    struct Held {
        bool down = false;
        std::uint32_t pressedAt = 0;  // the last press, on the window system's clock
        bool releasedOnce = false;
        std::uint32_t releasedAt = 0;
        bool repeat = false;  // what the last press was found to be
    };
    std::map<unsigned long, Held> keys_;  // by physical key
};

}  // namespace trovix::engine
