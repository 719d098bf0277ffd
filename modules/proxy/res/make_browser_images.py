#!/usr/bin/env python3
"""Draws the FTP browser's state pictures (bitmap 3201): a strip of 14
pictures 16 x 16 on magenta; picture 11 an arrow up (the ".." row), 12 a
folder, 13 a file, the rest empty.

Usage: make_browser_images.py HOST_RES_FOLDER OUTPUT.bmp
"""
import sys

sys.path.insert(0, sys.argv[1])
from make_profile_images import MAGENTA, write_bmp  # noqa: E402

EDGE, FOLDER, PAPER, ARROW = (40, 40, 40), (235, 190, 70), (255, 255, 255), (40, 110, 200)
COUNT, SIZE = 14, 16


def up(px, x0):
    for y in range(3, 13):
        px[y][x0 + 7] = px[y][x0 + 8] = ARROW
    for d in range(5):
        px[3 + d][x0 + 7 - d] = px[3 + d][x0 + 8 + d] = ARROW


def folder(px, x0):
    for y in range(4, 14):
        for x in range(1, 15):
            edge = y in (4, 13) or x in (1, 14)
            px[y][x0 + x] = EDGE if edge else FOLDER
    for x in range(1, 7):
        px[3][x0 + x] = EDGE


def page(px, x0):
    for y in range(1, 15):
        for x in range(3, 13):
            edge = y in (1, 14) or x in (3, 12)
            px[y][x0 + x] = EDGE if edge else PAPER
    for y in range(4, 13, 2):
        for x in range(5, 11):
            px[y][x0 + x] = (150, 150, 150)


def strip():
    px = [[MAGENTA] * (SIZE * COUNT) for _ in range(SIZE)]
    up(px, 11 * SIZE)
    folder(px, 12 * SIZE)
    page(px, 13 * SIZE)
    return px


if __name__ == "__main__":
    write_bmp(sys.argv[2], strip())
