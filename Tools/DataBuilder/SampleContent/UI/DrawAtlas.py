#!/usr/bin/env python3
"""Draws the sample UI atlas, UIAtlas.png beside this script (64 x 32, RGBA).

Two 32 x 32 images, rectangles in pixels from the top left:
- "Badge" (0, 0, 32, 32): four coloured quarters, red top left, green top
  right, blue bottom left, yellow bottom right;
- "Panel" (32, 0, 32, 32): an orange frame 8 pixels wide round a dark violet
  centre (inner rectangle 40, 8, 16, 16), drawn nine-sliced.
Run it again after changing the drawing; the PNG is checked in.
"""
import os
import struct
import zlib

WIDTH, HEIGHT = 64, 32
RED, GREEN, BLUE, YELLOW = (230, 40, 40), (40, 200, 60), (40, 80, 230), (240, 220, 40)
ORANGE, VIOLET = (255, 140, 0), (60, 20, 90)


def colour(x, y):
    if x < 32:
        top, left = y < 16, x < 16
        if top:
            return RED if left else GREEN
        return BLUE if left else YELLOW
    inside = 40 <= x < 56 and 8 <= y < 24
    return VIOLET if inside else ORANGE


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b""
    for y in range(HEIGHT):
        rows += b"\0" + b"".join(bytes(colour(x, y) + (255,)) for x in range(WIDTH))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "UIAtlas.png"), "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
