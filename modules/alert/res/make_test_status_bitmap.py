#!/usr/bin/env python3
"""Draws the Test Alert Status tree's image strip: seven 16x16 images in one
24-bit BMP, magenta FF00FF where the tree shows through.  Image 0 is empty;
1 audio, 2 e-mail, 3 pager or SNMP while pending (a grey clock mark), 4 to 6
the same when done (a green tick mark).

Usage: make_test_status_bitmap.py OUT_FILE
"""
import struct
import sys

W, H, COUNT = 16, 16, 7
MAGENTA = (255, 0, 255)
DARK = (40, 40, 40)


def strip():
    return [[MAGENTA] * (W * COUNT) for _ in range(H)]


def put(px, img, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][img * W + x] = c


def box(px, img, x0, y0, x1, y1, c):
    for y in range(y0, y1):
        for x in range(x0, x1):
            put(px, img, x, y, c)


def speaker(px, img):
    box(px, img, 1, 5, 4, 10, DARK)
    for i in range(4):
        box(px, img, 4 + i, 4 - i, 5 + i, 11 + i, DARK)
    for y in range(3, 12):
        put(px, img, 10, y, (30, 90, 170))


def envelope(px, img):
    box(px, img, 1, 3, 12, 11, DARK)
    box(px, img, 2, 4, 11, 10, (250, 250, 235))
    for i in range(5):
        put(px, img, 2 + i, 4 + i, DARK)
        put(px, img, 10 - i, 4 + i, DARK)


def pager(px, img):
    box(px, img, 2, 2, 11, 12, DARK)
    box(px, img, 3, 3, 10, 7, (150, 200, 150))
    box(px, img, 4, 9, 6, 11, (200, 200, 200))
    box(px, img, 7, 9, 9, 11, (200, 200, 200))


def mark(px, img, done):
    if done:
        tick = [(10, 11), (11, 12), (12, 13), (13, 12), (14, 11), (15, 10)]
        for x, y in tick:
            box(px, img, x, y - 1, x + 1, y + 2, (20, 150, 40))
    else:
        box(px, img, 10, 10, 16, 16, (120, 120, 120))
        box(px, img, 11, 11, 15, 15, (235, 235, 235))
        put(px, img, 12, 12, DARK)
        put(px, img, 12, 13, DARK)
        put(px, img, 13, 13, DARK)


def main():
    px = strip()
    for img, (draw, done) in enumerate([(speaker, False), (envelope, False), (pager, False),
                                        (speaker, True), (envelope, True), (pager, True)], start=1):
        draw(px, img)
        mark(px, img, done)
    width = W * COUNT
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(H)):
        line = bytearray()
        for r, g, b in px[y]:
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(sys.argv[1], "wb") as f:
        f.write(header + info + data)


if __name__ == "__main__":
    main()
