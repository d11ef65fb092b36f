#!/usr/bin/env python3
"""Writes the pictures of the house ads and of the demo configuration.

assets/ads/: the creatives the house ad networks show (a picture each, titled
in assets/ads/creatives.json). assets/demo-config/pics/: the menu advertisement
and the more-games pictures that tools/config-server serves. Everything is
drawn here from shapes and colours; run it again after a change and commit the
files it writes.
"""

import json
import math
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def board(sky, ground, accent, shape):
    """A scene: sky gradient, ground band, a shape in the accent colour."""
    def pixel(x, y, w, h):
        u, v = x / w, y / h
        c = mix(sky, (255, 255, 255), v * 0.5) if v < 0.7 else ground
        if shape(u, v):
            c = accent
        return c
    return pixel


def tram(u, v):
    body = 0.2 < u < 0.8 and 0.45 < v < 0.68
    window = body and 0.5 < v < 0.58 and int(u * 20) % 3 != 0
    wheel = any((u - cx) ** 2 + ((v - 0.7) * 1.6) ** 2 < 0.0016 for cx in (0.3, 0.45, 0.55, 0.7))
    return (body and not window) or wheel


def ferry(u, v):
    hull = 0.15 < u < 0.85 and 0.6 < v < 0.7 + 0.0 * u and v < 0.7 - abs(u - 0.5) * 0.1 + 0.05
    cabin = 0.35 < u < 0.65 and 0.48 < v < 0.6
    return hull or cabin


def cable(u, v):
    line = abs(v - (0.2 + u * 0.3)) < 0.006
    car = 0.42 < u < 0.58 and 0.38 < v < 0.55
    return line or car


def bus(u, v):
    body = 0.15 < u < 0.85 and 0.4 < v < 0.68
    stripe = body and 0.5 < v < 0.53
    wheel = any((u - cx) ** 2 + ((v - 0.7) * 1.6) ** 2 < 0.002 for cx in (0.28, 0.72))
    return (body and not stripe) or wheel


def crates(u, v):
    return any(x0 < u < x0 + 0.12 and y0 < v < y0 + 0.12 for x0, y0 in ((0.3, 0.58), (0.44, 0.58), (0.37, 0.46), (0.58, 0.58)))


CREATIVES = [
    ("Harbour Ferry Captain", "ferry", (40, 110, 180), (30, 70, 120), (245, 245, 240), ferry),
    ("Night Bus Rush", "bus", (30, 30, 70), (50, 50, 55), (250, 200, 40), bus),
    ("Cable Car Climb", "cable", (120, 180, 230), (90, 140, 80), (200, 40, 40), cable),
    ("Freight Yard Puzzle", "crates", (230, 170, 90), (120, 90, 60), (60, 120, 60), crates),
]


def main():
    entries = []
    for title, name, sky, ground, accent, shape in CREATIVES:
        w, h = 480, 270
        p = board(sky, ground, accent, shape)
        png(os.path.join(ROOT, "ads", name + ".png"), w, h, lambda x, y: p(x, y, w, h))
        entries.append({"title": title, "picture": "ads/" + name + ".png"})
    with open(os.path.join(ROOT, "ads", "creatives.json"), "w") as f:
        json.dump({"creatives": entries}, f, indent=2)
        f.write("\n")

    pics = os.path.join(ROOT, "demo-config", "pics")
    w, h = 400, 240
    menu = board((200, 80, 60), (70, 60, 60), (250, 230, 90), tram)
    png(os.path.join(pics, "menu-ad.png"), w, h, lambda x, y: menu(x, y, w, h))
    for i, (_, _, sky, ground, accent, shape) in enumerate(CREATIVES, start=1):
        p = board(sky, ground, accent, shape)
        png(os.path.join(pics, "more%d.png" % i), 160, 160, lambda x, y: p(x, y, 160, 160))
    return 0


if __name__ == "__main__":
    sys.exit(main())
