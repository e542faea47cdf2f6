// The names of the event methods, as bindings and messages spell them.
#include <array>
#include <utility>

#include "host/core/text/text.h"
#include "host/engine/form.h"

namespace trovix::engine {

namespace {

constexpr std::array<std::pair<EventKind, std::string_view>, 9> kNames = {{
    {EventKind::Open, "open"},
    {EventKind::MouseDown, "mouseDown"},
    {EventKind::MouseUp, "mouseUp"},
    {EventKind::MouseEnter, "mouseEnter"},
    {EventKind::MouseExit, "mouseExit"},
    {EventKind::MouseClick, "mouseClick"},
    {EventKind::MouseDouble, "mouseDouble"},
    {EventKind::PushButton, "pushButton"},
    {EventKind::NewValue, "newValue"},
}};

}  // namespace

std::string_view eventName(EventKind kind) {
    for (const auto& [k, name] : kNames) {
        if (k == kind)
            return name;
    }
    return "?";
}

// Event names follow the host's rule for every name: case does not matter.
std::optional<EventKind> eventFromName(std::string_view name) {
    for (const auto& [k, known] : kNames) {
        if (equalsIgnoringCase(known, name))
            return k;
    }
    return std::nullopt;
}

}  // namespace trovix::engine
