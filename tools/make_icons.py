#!/usr/bin/env python3
"""Draws Trovix's icon, a folder holding a short path (three steps of a
directory chain, the last one marked as the current directory), at every
size the desktop asks for, and as SVG.

Usage: tools/make_icons.py [OUTDIR] [--preview DIR]
OUTDIR defaults to app/desktop/icons: trovix-N.png for each size and
trovix.svg. --preview also writes each PNG enlarged by whole pixels to
about 256 across, for looking at the pixels.

Every shape is a rectangle whose edges are put on whole pixels at each size
and whose lines are whole pixels thick, so no size is a blurred copy of
another. The SVG holds the rectangles of the 256 pixel icon.
"""

import os
import struct
import sys
import zlib

SIZES = [16, 22, 24, 32, 48, 64, 128, 256]

OUTLINE = (0x5C, 0x3D, 0x0E)
BACK = (0xD9, 0xA5, 0x21)
FRONT = (0xF6, 0xCD, 0x55)
SHINE = (0xFB, 0xE7, 0xA1)
STEP = (0x5C, 0x3D, 0x0E)
CURRENT = (0x00, 0x00, 0x80)


def layout(size):
    """The icon at one size: rectangles (x0, y0, x1, y1, colour), half-open,
    in drawing order."""

    def at(fraction):
        return int(round(fraction * size))

    line = max(1, int(round(size / 40)))
    rects = []

    def panel(x0, y0, x1, y1, fill):
        rects.append((x0, y0, x1, y1, OUTLINE))
        rects.append((x0 + line, y0 + line, x1 - line, y1 - line, fill))

    left, right, bottom = at(0.06), at(0.94), at(0.88)
    tab = (left, at(0.12), at(0.44), at(0.30))
    back_top, front_top = at(0.22), at(0.34)
    panel(*tab, BACK)
    panel(left, back_top, right, bottom, BACK)
    # The tab runs into the back without a line between them.
    rects.append((tab[0] + line, back_top, tab[2] - line, back_top + line, BACK))
    panel(left, front_top, right, bottom, FRONT)

    inner_left, inner_right = left + line, right - line
    inner_top, inner_bottom = front_top + line, bottom - line
    if size >= 32:
        rects.append((inner_left, inner_top, inner_right, inner_top + line, SHINE))
        inner_top += line
    # Three steps of a path, each further in, evenly spaced in the front.
    width, height = inner_right - inner_left, inner_bottom - inner_top
    thick = max(1, int(round(height / 8)))
    gap = (height - 3 * thick) // 4
    spare = height - 3 * thick - 4 * gap
    y = inner_top + gap + spare // 2
    length = int(round(width * 0.46))
    indent, first = int(round(width * 0.17)), inner_left + int(round(width * 0.10))
    for step in range(3):
        x = first + indent * step
        rects.append((x, y, x + length, y + thick, CURRENT if step == 2 else STEP))
        y += thick + gap
    return rects


def paint(size):
    pixels = [[None] * size for _ in range(size)]
    for x0, y0, x1, y1, colour in layout(size):
        for y in range(y0, y1):
            for x in range(x0, x1):
                pixels[y][x] = colour
    return pixels


def png(pixels, scale=1):
    size = len(pixels) * scale
    rows = b""
    for row in pixels:
        line = b"\x00"
        for p in row:
            rgba = bytes(p) + b"\xff" if p else b"\x00\x00\x00\x00"
            line += rgba * scale
        rows += line * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def svg():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
             'viewBox="0 0 256 256" shape-rendering="crispEdges">',
             '  <title>Trovix</title>']
    for x0, y0, x1, y1, colour in layout(256):
        lines.append('  <rect x="%d" y="%d" width="%d" height="%d" fill="#%02X%02X%02X"/>'
                     % ((x0, y0, x1 - x0, y1 - y0) + colour))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def main(argv):
    args = argv[1:]
    preview = None
    if "--preview" in args:
        i = args.index("--preview")
        preview = args[i + 1]
        del args[i:i + 2]
    here = os.path.dirname(os.path.abspath(__file__))
    out = args[0] if args else os.path.join(here, "..", "app", "desktop", "icons")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        pixels = paint(size)
        with open(os.path.join(out, "trovix-%d.png" % size), "wb") as f:
            f.write(png(pixels))
        if preview:
            os.makedirs(preview, exist_ok=True)
            with open(os.path.join(preview, "trovix-%d.png" % size), "wb") as f:
                f.write(png(pixels, max(1, 256 // size)))
    with open(os.path.join(out, "trovix.svg"), "w") as f:
        f.write(svg())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
