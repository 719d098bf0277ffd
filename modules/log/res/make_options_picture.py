#!/usr/bin/env python3
"""Draws the picture of the web-log module's button in the options frame
(bitmap 119): a 32 x 32 log sheet with a bar chart in front, on magenta.

Usage: make_options_picture.py HOST_RES_FOLDER OUTPUT.bmp
"""
import sys

sys.path.insert(0, sys.argv[1])
from make_profile_images import MAGENTA, write_bmp  # noqa: E402

EDGE, PAPER, LINE = (40, 40, 40), (255, 255, 255), (160, 160, 160)
BARS = ((200, 60, 50), (60, 150, 70), (70, 110, 190))


def picture():
    px = [[MAGENTA] * 32 for _ in range(32)]
    for y in range(1, 27):  # the log behind
        for x in range(2, 22):
            px[y][x] = EDGE if y in (1, 26) or x in (2, 21) else PAPER
    for y in range(5, 24, 3):
        for x in range(5, 19):
            px[y][x] = LINE
    for i, (height, colour) in enumerate(zip((10, 16, 22), BARS)):  # the chart in front
        left = 13 + i * 6
        for y in range(31 - height, 31):
            for x in range(left, left + 5):
                px[y][x] = EDGE if x in (left, left + 4) or y == 31 - height else colour
    return px


if __name__ == "__main__":
    write_bmp(sys.argv[2], picture())
