// The Trovix form's objects: names, kinds, containers, twips rectangles,
// fixed texts, visibility at open, look, and how a long text is shortened.
#include "form/objects.h"

namespace trovix::form {

using engine::Font;
using engine::Frame;
using engine::Kind;
using engine::Look;
using engine::ObjectDef;
using engine::Rgb;
using engine::TextFit;

namespace {

// Describes the form's window as plain data: one row for each object, with its container,
// rectangle, text and appearance, put together from a few shared fonts, colours and look helpers.
// objectTable() hands out the finished table, and TrovixForm::create loads the form from it. Event
// bindings and object lookups elsewhere go by the names written here, so a name changed here must
// change there too. Rectangles are in twips from the container's corner: pathsList at 75,75 in
// pathsListBox at 1200,1770 starts at 1275,1845 on the page.
constexpr Rgb kLightGrey{192, 192, 192};
constexpr Rgb kWhite{255, 255, 255};

// The number after the size is the weight on the usual scale, 400 regular and 700 bold, so body
// text is bold while the heading and the button text are not.
const Font kHeading{"Arial", 16, 400, false};
const Font kBody{"MS Sans Serif", 8, 700, false};
const Font kFlaggedBody{"MS Sans Serif", 8, 700, true};
const Font kButton{"MS Sans Serif", 8, 400, false};
const Font kInstruction{"MS Sans Serif", 12, 700, false};

Look label(const Font& font) {
    return Look{font, std::nullopt, std::nullopt, Frame::None, 0, "", false};
}

// A list placed inside must be inset by the frame's width on each side to stay clear of it: with
// 75 twips, pathsListBox leaves 3570 - 2 * 75 = 3420, the width of pathsList. The two fields that
// accept typing pass no fill and so leave the colour open.
Look framed(const Font& font, std::optional<Rgb> fill, int frameTwips, bool centred = false) {
    return Look{font, fill, std::nullopt, Frame::Field, frameTwips, "", centred};
}

// The name has to be one that pictureXpm() knows, since it answers any other with nullptr.
Look picture(const char* name) {
    return Look{std::nullopt, std::nullopt, std::nullopt, Frame::None, 0, name, false};
}

// Names stay readable when too long for their place.
const TextFit kPathFit{engine::Elision::Path, "", ""};
const TextFit kFileNameFit{engine::Elision::FileName, "", ""};
// The instruction line keeps its words and shortens the file's name.
const TextFit kInstructionFit{engine::Elision::FileName, "To start the file ", " Doubleclick it!"};

// btnDn and btnUp share one rectangle inside btnExit, and only btnUp is visible at open; with both
// visible, one would lie over the other.
engine::FormDef build() {
    // For rows that need no look of their own: a list sits in a field that carries the font, fill
    // and frame, and btnExit is covered by its bitmaps.
    const Look none{};
    return {
        // name, kind, container, x, y, w, h, text, visible, look, typing, accessible name,
        // and how a text too long for its place is shortened (in the middle unless given)
        // The form's font is the body font; the host's status line takes it.
        {"#Formular1", Kind::Form, "", 0, 0, 8325, 4275, "Trovix", true, label(kBody), false,
         "Trovix"},
        {"browseForm", Kind::Page, "#Formular1", 0, 0, 8535, 4665, "", true,
         Look{std::nullopt, kLightGrey, std::nullopt, Frame::None, 0, "", false}, false, ""},
        {"pathsListBox", Kind::Field, "browseForm", 1200, 1770, 3570, 2100, "", true,
         framed(kBody, kWhite, 75), false, "Path:"},
        {"pathsList", Kind::List, "pathsListBox", 75, 75, 3420, 1950, "", true, none, false,
         "Path:", kPathFit},
        {"drivesListBox", Kind::Field, "browseForm", 135, 1755, 960, 2115, "", true,
         framed(kBody, kWhite, 90), false, "Drive:"},
        {"drivesList", Kind::List, "drivesListBox", 90, 90, 780, 1950, "", true, none, false,
         "Drive:"},
        {"currPath", Kind::Field, "browseForm", 165, 960, 4575, 255, "", true,
         framed(kBody, std::nullopt, 15), true, "Choosen Path:", kPathFit},
        {"#Text9", Kind::Text, "browseForm", 135, 60, 7050, 435, "Filemanagement", true,
         Look{kHeading, kLightGrey, std::nullopt, Frame::Title, 15, "", true}, false, ""},
        {"#Schalter3", Kind::Button, "browseForm", 7455, 2490, 945, 570, "", true,
         Look{kButton, std::nullopt, std::nullopt, Frame::PushButton, 0, "", false}, false, "OK"},
        {"#Text4", Kind::Text, "#Schalter3", 577, 255, 225, 195, "OK", true, label(kButton), false,
         ""},
        {"#Bitmap6", Kind::Bitmap, "#Schalter3", 120, 60, 465, 435, "", true,
         picture(kCheckPicture), false, ""},
        {"btnExit", Kind::Box, "browseForm", 7440, 3300, 975, 615, "", true, none, false, "Exit"},
        {"btnDn", Kind::Bitmap, "btnExit", 15, 15, 945, 585, "", false, picture(kExitDownPicture),
         false, ""},
        {"btnUp", Kind::Bitmap, "btnExit", 15, 15, 945, 585, "", true, picture(kExitUpPicture),
         false, ""},
        {"Dateilistbox", Kind::Field, "browseForm", 4770, 1770, 2415, 2100, "", true,
         framed(kBody, kWhite, 75), false, "Files:"},
        {"Dateilist", Kind::List, "Dateilistbox", 75, 75, 2265, 1950, "", true, none, false,
         "Files:", kFileNameFit},
        {"#Text10", Kind::Text, "browseForm", 165, 1470, 945, 315, "Drive:", true, label(kBody),
         false, ""},
        {"#Text13", Kind::Text, "browseForm", 1215, 1470, 1110, 285, "Path:", true, label(kBody),
         false, ""},
        {"#Text15", Kind::Text, "browseForm", 6690, 1485, 555, 270, "Files:", true, label(kBody),
         false, ""},
        {"#Text16", Kind::Text, "browseForm", 150, 555, 4590, 315, "Choosen Path:", true,
         label(kFlaggedBody), false, ""},
        {"#Text18", Kind::Text, "browseForm", 4755, 555, 1665, 315, "Extension:", true,
         label(kFlaggedBody), false, ""},
        {"Dateityp", Kind::Field, "browseForm", 4770, 960, 2400, 255, "", true,
         framed(kBody, std::nullopt, 15), true, "Extension:"},
        {"Verzeichnis", Kind::Field, "browseForm", 2265, 1470, 4095, 240, "", true, label(kBody),
         false, "Directory", kPathFit},
        {"Anleitung", Kind::Field, "browseForm", 135, 4035, 7065, 390, "", true,
         framed(kInstruction, kLightGrey, 15, true), false, "Instruction", kInstructionFit},
    };
}

}  // namespace

const engine::FormDef& objectTable() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference; later calls return the same table.
    static const engine::FormDef table = build();
    return table;
}

}  // namespace trovix::form
