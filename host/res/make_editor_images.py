#!/usr/bin/env python3
"""Draws the report-language editor's tree pictures, 16 x 16 on magenta:
21000 a blank page (loaded first, never shown), 21001 an open group,
21002 an entry, 21003 a changed entry, 21004 a closed group.

Usage: make_editor_images.py OUTPUT_FOLDER
"""
import sys
from pathlib import Path

from make_profile_images import MAGENTA, write_bmp

EDGE, PAPER, FOLDER, FOLDER_DARK, TEXT, CHANGED = (
    (40, 40, 40), (255, 255, 255), (235, 190, 60), (170, 120, 20), (150, 150, 150), (200, 40, 40))


def canvas():
    return [[MAGENTA] * 16 for _ in range(16)]


def box(px, x0, y0, x1, y1, fill, edge=EDGE):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = edge if y in (y0, y1) or x in (x0, x1) else fill


def page(lines=True, mark=False):
    px = canvas()
    box(px, 3, 1, 12, 14, PAPER)
    if lines:
        for y in range(4, 13, 2):
            for x in range(5, 11):
                px[y][x] = TEXT
    if mark:  # a red corner: the entry differs from the stored text
        for y in range(9, 15):
            for x in range(9, 15):
                if x + y >= 22:
                    px[y][x] = CHANGED
    return px


def folder(open_):
    px = canvas()
    box(px, 1, 3, 6, 5, FOLDER, FOLDER_DARK)  # the tab
    box(px, 1, 5, 14, 13, FOLDER, FOLDER_DARK)
    if open_:  # the lid tilted forward
        for y in range(8, 14):
            shift = (13 - y) // 2
            for x in range(3 + shift, 15 - (13 - y) // 3):
                px[y][x] = FOLDER_DARK if y in (8, 13) else (250, 215, 110)
    return px


PICTURES = {
    21000: page(lines=False),
    21001: folder(True),
    21002: page(),
    21003: page(mark=True),
    21004: folder(False),
}

if __name__ == "__main__":
    out = Path(sys.argv[1])
    for number, px in PICTURES.items():
        write_bmp(out / f"editor_{number}.bmp", px)
