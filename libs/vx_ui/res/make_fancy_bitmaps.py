#!/usr/bin/env python3
"""Draws the library's numbered pictures, the ones dialogs show beside their
fields: 48x48 24-bit BMP files whose magenta FF00FF background is left out
when they are drawn.

Usage: make_fancy_bitmaps.py OUT_DIR
"""
import math
import struct
import sys
from pathlib import Path

SIZE = 48
COUNT = 20
MAGENTA = (255, 0, 255)
# A colour per picture, around the wheel, and one of a few motifs.
COLOURS = [(40, 90, 170), (30, 130, 70), (170, 60, 40), (120, 70, 150), (20, 120, 140)]
MOTIFS = ["page", "globe", "key", "gear", "folder", "list", "clock", "chart"]


def blank():
    return [[MAGENTA] * SIZE for _ in range(SIZE)]


def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c)


def disc(px, cx, cy, r, c):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                px[y][x] = c


def rect(px, x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(SIZE, y1)):
        for x in range(max(0, x0), min(SIZE, x1)):
            px[y][x] = c


def draw(n):
    px = blank()
    base = COLOURS[n % len(COLOURS)]
    motif = MOTIFS[n % len(MOTIFS)]
    light, dark = shade(base, 1.5), shade(base, 0.6)
    if motif == "page":
        rect(px, 10, 4, 38, 44, dark)
        rect(px, 11, 5, 37, 43, (250, 250, 250))
        for i in range(6):
            rect(px, 15, 11 + i * 5, 33 - (i % 2) * 6, 13 + i * 5, base)
    elif motif == "globe":
        disc(px, 24, 24, 19, dark)
        disc(px, 24, 24, 17, light)
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x - 24, y - 24)
                if d <= 17 and (abs(x - 24) < 1 or abs(y - 24) < 1 or abs(d - 9) < 0.8):
                    px[y][x] = dark
    elif motif == "key":
        disc(px, 15, 24, 10, dark)
        disc(px, 15, 24, 4, MAGENTA)
        rect(px, 24, 22, 44, 27, dark)
        rect(px, 36, 27, 39, 33, dark)
        rect(px, 41, 27, 44, 31, dark)
    elif motif == "gear":
        for k in range(8):
            a = k * math.pi / 4
            disc(px, int(24 + 16 * math.cos(a)), int(24 + 16 * math.sin(a)), 5, dark)
        disc(px, 24, 24, 16, base)
        disc(px, 24, 24, 6, MAGENTA)
    elif motif == "folder":
        rect(px, 4, 10, 20, 16, dark)
        rect(px, 4, 14, 44, 40, dark)
        rect(px, 6, 16, 42, 38, light)
    elif motif == "list":
        rect(px, 6, 6, 42, 42, dark)
        rect(px, 8, 8, 40, 40, (250, 250, 250))
        for i in range(5):
            rect(px, 11, 12 + i * 6, 15, 16 + i * 6, base)
            rect(px, 18, 13 + i * 6, 36, 15 + i * 6, dark)
    elif motif == "clock":
        disc(px, 24, 24, 20, dark)
        disc(px, 24, 24, 17, (250, 250, 250))
        rect(px, 23, 10, 26, 25, base)
        rect(px, 23, 23, 35, 26, base)
    else:  # chart
        rect(px, 6, 42, 44, 44, dark)
        for i, h in enumerate((14, 26, 20, 32)):
            rect(px, 9 + i * 9, 42 - h, 15 + i * 9, 42, shade(base, 0.8 + 0.15 * i))
    return px


def write_bmp(path, px):
    row_bytes = (SIZE * 3 + 3) & ~3
    data = bytearray()
    for y in range(SIZE - 1, -1, -1):
        row = bytearray()
        for r, g, b in px[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(data), 0, 0, 14 + len(header))
    path.write_bytes(file_header + header + data)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for n in range(1, COUNT + 1):
        write_bmp(out / f"fancy{n:02d}.bmp", draw(n))


if __name__ == "__main__":
    main()
