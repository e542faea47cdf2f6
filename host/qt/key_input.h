// Real key input made the engine's raw key record.
#pragma once

#include <optional>

#include "host/engine/form.h"

class QKeyEvent;

namespace trovix::qt {

// The key as the engine knows it, or nothing for a key it gives no
// meaning (a Ctrl combination but with a letter, a lone modifier, a
// function key but F5).
// `pageRows` is what one page of the focused list shows.
// The physical key and the window system's time come along, so that the
// engine can tell a held key's repeats from presses.
std::optional<engine::KeyPress> toKeyPress(const QKeyEvent& event, long pageRows);
engine::KeyRelease toKeyRelease(const QKeyEvent& event);

}  // namespace trovix::qt
