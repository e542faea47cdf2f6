#!/usr/bin/env python3
"""Draws the form's three pictures and writes them as 16-colour XPM files.

Usage: tools/make_pictures.py [OUTDIR] [--preview DIR]
OUTDIR defaults to form/pictures; --preview also writes each picture as a
PNG enlarged eight times, for looking at the pixels.
"""

import math
import os
import struct
import sys
import zlib

# The display's standard 16 colours; one character each in the XPM files.
PALETTE = [
    ("k", "#000000"),  # black
    ("r", "#800000"),  # dark red
    ("g", "#008000"),  # dark green
    ("o", "#808000"),  # olive
    ("n", "#000080"),  # dark blue
    ("p", "#800080"),  # purple
    ("t", "#008080"),  # teal
    ("s", "#C0C0C0"),  # light grey
    ("d", "#808080"),  # grey
    ("R", "#FF0000"),  # red
    ("G", "#00FF00"),  # bright green
    ("Y", "#FFFF00"),  # yellow
    ("B", "#0000FF"),  # blue
    ("M", "#FF00FF"),  # magenta
    ("C", "#00FFFF"),  # cyan
    ("w", "#FFFFFF"),  # white
]


class Picture:
    def __init__(self, width, height, ground="s"):
        self.w, self.h = width, height
        self.px = [[ground] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def fill(self, x0, y0, x1, y1, c):
        """Fills the inclusive rectangle x0..x1, y0..y1."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def hline(self, x0, x1, y, c):
        self.fill(x0, y, x1, y, c)

    def vline(self, x, y0, y1, c):
        self.fill(x, y0, x, y1, c)

    def xpm(self, name):
        lines = ["/* XPM */", "static const char* const %s_xpm[] = {" % name]
        lines.append('"%d %d %d 1",' % (self.w, self.h, len(PALETTE)))
        for ch, rgb in PALETTE:
            lines.append('"%s c %s",' % (ch, rgb))
        rows = ['"%s"' % "".join(row) for row in self.px]
        lines.append(",\n".join(rows))
        lines.append("};")
        return "\n".join(lines) + "\n"

    def png(self, scale):
        colours = {ch: bytes.fromhex(rgb[1:]) for ch, rgb in PALETTE}
        raw = b""
        for row in self.px:
            line = b"".join(colours[c] * scale for c in row)
            raw += (b"\0" + line) * scale
        w, h = self.w * scale, self.h * scale

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---- the check mark ----

def on_stroke(px, py, ax, ay, bx, by, half):
    """True when the pixel centre lies on the flat-ended stroke from a to b."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    t = ((px - ax) * dx + (py - ay) * dy) / (length * length)
    if t < 0 or t > 1:
        return False
    return abs((px - ax) * dy - (py - ay) * dx) / length <= half


def check():
    pic = Picture(31, 29)
    # The short stroke comes down from the left, the long one rises to the
    # upper right; a disc at the joint rounds off the bottom of the mark.
    ax, ay, bx, by, cx, cy, half = 4.5, 13.5, 11.5, 21.0, 26.5, 4.0, 2.6

    def inside(x, y):
        px, py = x + 0.5, y + 0.5
        return (on_stroke(px, py, ax, ay, bx, by, half) or on_stroke(px, py, bx, by, cx, cy, half)
                or math.hypot(px - bx, py - by) <= half)

    mark = {(x, y) for y in range(pic.h) for x in range(pic.w) if inside(x, y)}
    for (x, y) in mark:
        pic.set(x + 2, y + 2, "d")  # the shadow, down and to the right
    for (x, y) in mark:
        lit = (x, y - 1) not in mark or (x - 1, y) not in mark
        dark = (x, y + 1) not in mark or (x + 1, y) not in mark
        if lit and (not dark or (x, y - 1) not in mark):
            colour = "G"
        elif dark:
            colour = "n"
        else:
            colour = "g"
        pic.set(x, y, colour)
    return pic


# ---- the Exit control ----

# Bold letters in the display's system style: two-pixel stems, one-pixel bars.
GLYPHS = {
    "E": ["######",
          "##....",
          "##....",
          "##....",
          "#####.",
          "##....",
          "##....",
          "##....",
          "######"],
    "x": [".......",
          ".......",
          ".......",
          "##...##",
          ".##.##.",
          "..###..",
          "..###..",
          ".##.##.",
          "##...##"],
    "i": ["..",
          "##",
          "..",
          "##",
          "##",
          "##",
          "##",
          "##",
          "##"],
    "t": ["....",
          ".##.",
          ".##.",
          "####",
          ".##.",
          ".##.",
          ".##.",
          ".##.",
          "..##"],
}


def draw_word(pic, x, y):
    """Writes "Exit" with its top-left at x, y, the x underlined; gives the
    box it covers (inclusive)."""
    left = x
    for letter in "Exit":
        glyph = GLYPHS[letter]
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == "#":
                    pic.set(x + col, y + row, "k")
        if letter == "x":
            pic.hline(x, x + len(glyph[0]) - 1, y + len(glyph) + 1, "k")
        x += len(glyph[0]) + 1
    return left, y, x - 2, y + 10


WORD_X, WORD_Y = 33, 14


def outline(pic):
    """The black outline; its corner pixels stay light grey, so the button's
    corners look rounded."""
    pic.hline(1, pic.w - 2, 0, "k")
    pic.hline(1, pic.w - 2, pic.h - 1, "k")
    pic.vline(0, 1, pic.h - 2, "k")
    pic.vline(pic.w - 1, 1, pic.h - 2, "k")


def door_window(pic, x0, y0, x1, y1):
    """A small window: cyan glass, black edge top and left, red bottom and right."""
    pic.fill(x0, y0, x1, y1, "C")
    pic.hline(x0, x1, y0, "k")
    pic.vline(x0, y0, y1, "k")
    pic.hline(x0 + 1, x1, y1, "R")
    pic.vline(x1, y0 + 1, y1, "R")


def knob(pic, x, y):
    for dy, row in enumerate(["wwd", "wdk", "dkk"]):
        for dx, c in enumerate(row):
            pic.set(x + dx, y + dy, c)


def exit_up():
    pic = Picture(63, 39)
    outline(pic)
    for i in range(2):  # white along top and left, grey along bottom and right
        pic.hline(1 + i, pic.w - 3 - i, 1 + i, "w")
        pic.vline(1 + i, 1 + i, pic.h - 3 - i, "w")
        pic.hline(1 + i, pic.w - 2 - i, pic.h - 2 - i, "d")
        pic.vline(pic.w - 2 - i, 1 + i, pic.h - 2 - i, "d")
    # The closed door, 17 x 24, with its shadow two pixels to the right and below.
    dx0, dy0, dx1, dy1 = 9, 6, 25, 29
    pic.fill(dx0 + 2, dy0 + 2, dx1 + 2, dy1 + 2, "d")
    pic.fill(dx0, dy0, dx1, dy1, "r")
    door_window(pic, dx0 + 4, dy0 + 3, dx1 - 4, dy0 + 9)
    knob(pic, dx1 - 4, dy0 + 11)
    draw_word(pic, WORD_X, WORD_Y)
    return pic


def exit_down():
    pic = Picture(63, 39)
    outline(pic)
    pic.hline(1, pic.w - 2, 1, "d")  # pressed in: grey along top and left only
    pic.vline(1, 1, pic.h - 2, "d")
    # The doorway where the closed door stood, moved as the word is.
    dx0, dy0, dx1, dy1 = 11, 8, 27, 31
    pic.fill(dx0 + 2, dy0 + 2, dx1 + 2, dy1 + 2, "d")
    for y in range(dy0, dy1 + 1):
        for x in range(dx0, dx1 + 1):
            pic.set(x, y, "C" if (x + y) % 2 == 0 else "w")
    pic.hline(dx0, dx1, dy0, "t")
    # The open leaf, seen narrow, hinged at the doorway's left; its near edge
    # stands a little taller, as an open door does.
    for col in range(6):
        x = dx0 - 1 + col
        lift = 2 if col < 2 else 1 if col < 4 else 0
        pic.vline(x, dy0 - lift, dy1 + lift, "r")
    pic.vline(dx0 + 5, dy0, dy1, "k")  # the leaf's edge against the doorway
    door_window(pic, dx0 + 1, dy0 + 3, dx0 + 3, dy0 + 9)
    knob(pic, dx0 - 1, dy0 + 11)
    left, top, right, bottom = draw_word(pic, WORD_X + 2, WORD_Y + 2)
    # The dotted rectangle of a pressed control, two pixels around the word.
    for x in range(left - 2, right + 3):
        if x % 2 == 0:
            pic.set(x, top - 2, "d")
            pic.set(x, bottom + 2, "d")
    for y in range(top - 2, bottom + 3):
        if y % 2 == 0:
            pic.set(left - 2, y, "d")
            pic.set(right + 2, y, "d")
    return pic


def main(argv):
    out = "form/pictures"
    preview = None
    args = list(argv)
    if "--preview" in args:
        i = args.index("--preview")
        preview = args[i + 1]
        del args[i:i + 2]
    if args:
        out = args[0]
    os.makedirs(out, exist_ok=True)
    for name, pic in (("check", check()), ("exitUp", exit_up()), ("exitDown", exit_down())):
        with open(os.path.join(out, name + ".xpm"), "w") as f:
            f.write(pic.xpm(name))
        if preview:
            os.makedirs(preview, exist_ok=True)
            with open(os.path.join(preview, name + ".png"), "wb") as f:
                f.write(pic.png(8))


if __name__ == "__main__":
    main(sys.argv[1:])
