#!/usr/bin/env python3
"""Draws the picture of the proxy module's button in the options frame
(bitmap 122): a 32 x 32 server in the middle of two screens joined by a
line, on magenta.

Usage: make_options_picture.py HOST_RES_FOLDER OUTPUT.bmp
"""
import sys

sys.path.insert(0, sys.argv[1])
from make_profile_images import MAGENTA, write_bmp  # noqa: E402

EDGE, SCREEN, CASE, WIRE = (40, 40, 40), (70, 110, 190), (200, 200, 200), (200, 60, 50)


def box(px, left, top, right, bottom, fill):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            px[y][x] = EDGE if y in (top, bottom) or x in (left, right) else fill


def picture():
    px = [[MAGENTA] * 32 for _ in range(32)]
    for x in range(4, 28):  # the wire through the proxy
        px[20][x] = px[21][x] = WIRE
    box(px, 0, 14, 9, 22, SCREEN)  # the screens at both ends
    box(px, 22, 14, 31, 22, SCREEN)
    box(px, 11, 2, 20, 30, CASE)  # the proxy server in the middle
    for y in range(6, 27, 4):
        for x in range(13, 19):
            px[y][x] = EDGE
    return px


if __name__ == "__main__":
    write_bmp(sys.argv[2], picture())
