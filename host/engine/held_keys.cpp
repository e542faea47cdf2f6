// Held keys: the repeats of a key held down, told from new presses.
#include "host/engine/held_keys.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "host/engine/form.h"

namespace trovix::engine {

namespace {

// A key known down whose last press is older than this is not repeating:
// its release went somewhere the view could not see. Auto-repeat starts
// within two seconds on any desktop's settings and goes on far faster.
constexpr std::chrono::milliseconds kLongestRepeatWait{2500};

}  // namespace

bool movesWhenHeld(const KeyPress& press) {
    // What the press means, without its circumstances: a modifier it came
    // with stays, so that a key with a modifier never matches a moving key.
    KeyPress meaning = press;
    meaning.pageRows = 1;
    meaning.autoRepeat = false;
    meaning.code = 0;
    meaning.time = 0;
    if (meaning.key == Key::Text)
        meaning.text.clear();  // any letter types
    static const std::array<Key, 9> kMoving = {Key::Up,       Key::Down,    Key::PageUp,
                                               Key::PageDown, Key::Home,    Key::End,
                                               Key::Tab,      Key::Backtab, Key::Text};
    return std::any_of(kMoving.begin(), kMoving.end(), [&](Key moving) {
        KeyPress plain;
        plain.key = moving;
        return meaning == plain;
    });
}

bool HeldKeys::isRepeat(const KeyPress& press) {
    // A key the view cannot name cannot be followed: the flag alone.
    if (press.code == 0)
        return press.autoRepeat;
    Held& key = keys_[press.code];
    const bool timed = press.time != 0;
    const auto time = static_cast<std::uint32_t>(press.time);
    // The same press again: the toolkit hands a key its widget did not use
    // on to the widget's parents.
    if (timed && key.down && key.pressedAt == time)
        return key.repeat;
    bool repeat = press.autoRepeat;
    if (key.down) {
        // The clock wraps after 49 days; the difference does not.
        const auto since =
            std::chrono::milliseconds(static_cast<std::uint32_t>(time - key.pressedAt));
        repeat = repeat || !timed || since <= kLongestRepeatWait;
    } else if (timed && key.releasedOnce && key.releasedAt == time) {
        repeat = true;
    }
    key.down = true;
    key.pressedAt = time;
    key.repeat = repeat;
    return repeat;
}

void HeldKeys::released(const KeyRelease& release) {
    if (release.code == 0)
        return;
    Held& key = keys_[release.code];
    key.down = false;
    key.releasedOnce = release.time != 0;
    key.releasedAt = static_cast<std::uint32_t>(release.time);
}

void HeldKeys::lost() {
    for (auto& [code, key] : keys_)
        key.down = false;
}

}  // namespace trovix::engine
