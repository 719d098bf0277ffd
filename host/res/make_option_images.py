#!/usr/bin/env python3
"""Draws the picture of the options frame's "General" button (26568), a
32 x 32 gear over a sheet of paper on magenta, which also heads the pages of
the General sheet.

Usage: make_option_images.py OUTPUT.bmp
"""
import math
import sys

from make_profile_images import MAGENTA, write_bmp

EDGE, PAPER, LINE, GEAR, GEAR_DARK, HUB = (
    (40, 40, 40), (255, 255, 255), (160, 160, 160), (70, 110, 190), (30, 60, 130), (230, 230, 240))


def general():
    px = [[MAGENTA] * 32 for _ in range(32)]
    for y in range(2, 28):  # the sheet behind
        for x in range(3, 22):
            px[y][x] = EDGE if y in (2, 27) or x in (3, 21) else PAPER
    for y in range(6, 26, 3):
        for x in range(6, 19):
            px[y][x] = LINE
    cx, cy = 20.5, 20.5  # the gear in front, lower right
    for y in range(32):
        for x in range(32):
            dx, dy = x - cx, y - cy
            r = math.hypot(dx, dy)
            tooth = math.cos(8 * math.atan2(dy, dx)) > 0.3
            outer = 10.5 if tooth else 8.5
            if r <= 3.0:
                px[y][x] = HUB
            elif r <= outer - 1:
                px[y][x] = GEAR
            elif r <= outer:
                px[y][x] = GEAR_DARK
    return px


if __name__ == "__main__":
    write_bmp(sys.argv[1], general())
