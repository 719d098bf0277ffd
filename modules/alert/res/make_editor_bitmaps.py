#!/usr/bin/env python3
"""Draws the profile editor's image strips, 16-pixel images on magenta:
210 the network tree (a network, a domain, a computer) and 212 the check
marks of the time range and event lists (an empty box, a checked box)
followed by the event type signs (error, warning, information, key, lock).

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


def disc(colour):
    px = blank()
    for y in range(16):
        for x in range(16):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 42:
                px[y][x] = colour
    return px


def error_sign():
    px = disc((200, 30, 30))
    for i in range(5, 11):
        px[i][i] = px[i][15 - i] = (255, 255, 255)
    return px


def warning_sign():
    px = blank()
    for y in range(2, 15):
        half = (y - 2) // 2
        for x in range(7 - half, 9 + half):
            px[y][x] = (240, 200, 0)
    for y in list(range(6, 11)) + [12]:
        px[y][7] = px[y][8] = DARK
    return px


def information_sign():
    px = disc((40, 90, 200))
    px[4][7] = px[4][8] = (255, 255, 255)
    for y in range(6, 12):
        px[y][7] = px[y][8] = (255, 255, 255)
    return px


def key_sign():
    px = blank()
    rect(px, 1, 5, 6, 10, (230, 190, 40))
    for x in range(6, 15):
        px[7][x] = px[8][x] = (230, 190, 40)
    px[9][12] = px[10][12] = px[9][14] = px[10][14] = (230, 190, 40)
    return px


def lock_sign():
    px = blank()
    for y in range(2, 8):
        px[y][4] = px[y][11] = DARK
    for x in range(4, 12):
        px[2][x] = DARK
    rect(px, 2, 7, 13, 14, (170, 170, 170))
    return px


def strip(images):
    return [sum((img[y] for img in images), []) for y in range(16)]


def main():
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "network_210.bmp"), strip([network(), domain(), computer()]))
    write_bmp(os.path.join(out, "check_212.bmp"), strip([box(False), box(True), error_sign(), warning_sign(),
                                                               information_sign(), key_sign(), lock_sign()]))


if __name__ == "__main__":
    main()
