#!/usr/bin/env python3
"""Draws the profile editor's image strips, 16-pixel images on magenta:
210 the network tree (a network, a domain, a computer) and 212 the check
marks of the time range lists (an empty box, a checked box).

Usage: make_editor_bitmaps.py HOST_RES_DIR OUT_DIR
"""
import os
import sys

sys.path.insert(0, sys.argv[1])
from make_profile_images import write_bmp  # noqa: E402

MAGENTA = (255, 0, 255)
DARK = (40, 40, 40)


def blank():
    return [[MAGENTA] * 16 for _ in range(16)]


def rect(px, x0, y0, x1, y1, colour, edge=DARK):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = edge if y in (y0, y1) or x in (x0, x1) else colour


def network():
    px = blank()
    for y in range(3, 13):
        for x in range(3, 13):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 25:
                px[y][x] = (40, 110, 200)
    for x in range(2, 14):
        px[8][x] = (220, 230, 250)
    return px


def domain():
    px = blank()
    rect(px, 1, 4, 7, 10, (120, 170, 230))
    rect(px, 8, 4, 14, 10, (120, 170, 230))
    for x in range(4, 12):
        px[13][x] = DARK
    return px


def computer():
    px = blank()
    rect(px, 2, 2, 13, 10, (60, 140, 200))
    rect(px, 5, 12, 10, 13, (190, 190, 190))
    return px


def box(checked):
    px = blank()
    rect(px, 2, 2, 13, 13, (255, 255, 255))
    if checked:
        for i, x in enumerate(range(4, 12)):
            y = 8 + i if i < 3 else 10 - (i - 3)
            px[y][x] = px[y - 1][x] = DARK
    return px


def strip(images):
    return [sum((img[y] for img in images), []) for y in range(16)]


def main():
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "network_210.bmp"), strip([network(), domain(), computer()]))
    write_bmp(os.path.join(out, "check_212.bmp"), strip([box(False), box(True)]))


if __name__ == "__main__":
    main()
