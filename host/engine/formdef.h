// The form as data: one row per object, with its kind, container, twips
// rectangle, fixed text, visibility at open and look.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trovix::engine {

enum class Kind { Form, Page, Field, List, Text, Button, Bitmap, Box };

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Font {
    std::string face;  // "MS Sans Serif", "Arial"; the view substitutes
    int points = 8;
    int weight = 400;      // 400 regular, 700 bold
    bool flagged = false;  // the further style flag of the labels' font
};

enum class Frame { None, Field, Title, PushButton };

struct Look {
    std::optional<Font> font;
    std::optional<Rgb> background;  // nothing: no fill, what is behind shows
    std::optional<Rgb> textColour;  // nothing: black
    Frame frame = Frame::None;
    int frameTwips = 0;
    std::string picture;  // Bitmap: the picture's name
    bool centred = false;
};

// How the view shortens a text too long for its place; the value itself
// stays whole. Path keeps the drive and the last name ("C:\…\invoices\"),
// FileName the extension; with keepBefore and keepAfter, a text that
// starts and ends with them keeps both whole and shortens what lies between
// as a file name.
enum class Elision { Middle, Path, FileName };
struct TextFit {
    Elision how = Elision::Middle;
    std::string keepBefore, keepAfter;
};

struct ObjectDef {
    std::string name;
    Kind kind = Kind::Text;
    std::string container;           // "" for the form
    int x = 0, y = 0, w = 0, h = 0;  // twips, relative to the container
    std::string text;                // fixed text (labels, the window title)
    bool visible = true;
    Look look;
    bool acceptsTyping = false;  // a field the user types into
    std::string accessibleName;  // for screen readers; "" when none
    TextFit fit = {};            // a List's items, a field's or label's value
};

using FormDef = std::vector<ObjectDef>;

}  // namespace trovix::engine
