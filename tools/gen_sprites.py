#!/usr/bin/env python3
"""Writes the menu's small pictures into assets/sprites/ as RGBA PNGs.

The pictures are drawn from shapes (no image library needed), white and
grey so that a UI image's colour tints them. Run it again after changing a
shape and commit the files it writes.
"""

import math
import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c * 255)))) for c in pixel(x + 0.5, y + 0.5)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def coverage(distance):
    # Distance to an edge, negative inside: a pixel-wide soft edge.
    return max(0.0, min(1.0, 0.5 - distance))


def switch(on):
    w, h = 128, 64
    r = h / 2 - 2
    knob_x = w - h / 2 if on else h / 2

    def pixel(x, y):
        # The pill: a box with round ends.
        cx = min(max(x, h / 2), w - h / 2)
        pill = coverage(math.hypot(x - cx, y - h / 2) - r)
        knob = coverage(math.hypot(x - knob_x, y - h / 2) - (r - 6))
        shade = 1.0 - 0.45 * knob
        return (shade, shade, shade, pill)
    return w, h, pixel


SPRITES = {
    "switch_on": lambda: switch(True),
    "switch_off": lambda: switch(False),
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sprites")
    os.makedirs(root, exist_ok=True)
    for name, make in SPRITES.items():
        w, h, pixel = make()
        path = os.path.join(root, name + ".png")
        png(path, w, h, pixel)
        print(os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
