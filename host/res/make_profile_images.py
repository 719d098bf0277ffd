#!/usr/bin/env python3
"""Draws the profile pictures of the main panel's list: one strip of 32
pictures 16 pixels wide (small) and one 32 pixels wide (normal), 24-bit BMP
files on magenta, which the list leaves out.

Picture n: 0-5 web log (5 frames of a running profile after the still one),
6-11 proxy log, 12 link, 13-18 alerting, 19-24 cluster, 25-31 others.

Usage: make_profile_images.py SMALL.bmp NORMAL.bmp
"""
import struct
import sys

COUNT = 32
MAGENTA = (255, 0, 255)
KIND_COLOURS = [(0, 5, (40, 90, 200)), (6, 11, (220, 120, 20)), (12, 12, (30, 150, 60)),
                (13, 18, (200, 40, 40)), (19, 24, (130, 60, 170)), (25, 31, (20, 140, 150))]


def colour_of(n):
    for first, last, colour in KIND_COLOURS:
        if first <= n <= last:
            return colour, n - first
    return (90, 90, 90), 0


def picture(n, size):
    colour, frame = colour_of(n)
    px = [[MAGENTA] * size for _ in range(size)]
    m = max(1, size // 8)
    # A page: white with a dark edge and a band in the kind's colour.
    for y in range(m, size - m):
        for x in range(m + 1, size - m - 1):
            edge = y in (m, size - m - 1) or x in (m + 1, size - m - 2)
            px[y][x] = (40, 40, 40) if edge else (255, 255, 255)
    for y in range(m + 1, m + 1 + max(2, size // 4)):
        for x in range(m + 2, size - m - 2):
            px[y][x] = colour
    # Lines of text.
    step = max(2, size // 6)
    for y in range(m + 2 + size // 4, size - m - 2, step):
        for x in range(m + 3, size - m - 3 - (y % 3)):
            px[y][x] = (150, 150, 150)
    # A running profile's frames: a dot that walks down the page.
    if frame > 0:
        r = max(1, size // 10)
        cy = m + size // 4 + frame * (size - 2 * m - size // 4) // 6
        cx = size - m - 2 - r
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if 0 <= y < size and 0 <= x < size and (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    px[y][x] = (20, 170, 40)
    return px


def write_bmp(path, px):
    """Writes rows of (r, g, b) pixels, top row first, as a 24-bit BMP."""
    height, width = len(px), len(px[0])
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for r, g, b in px[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)))
        f.write(header)
        f.write(data)


def write_strip(path, size):
    pictures = [picture(n, size) for n in range(COUNT)]
    write_bmp(path, [sum((pictures[n][y] for n in range(COUNT)), []) for y in range(size)])


if __name__ == "__main__":
    write_strip(sys.argv[1], 16)
    write_strip(sys.argv[2], 32)
