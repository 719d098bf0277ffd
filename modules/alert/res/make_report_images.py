#!/usr/bin/env python3
"""Draws the alert report's pictures (GIF) into OUT_DIR: the report's mark,
and the up and down signs of its figures.

Usage: make_report_images.py OUT_DIR
"""
import struct
import sys
from pathlib import Path


def lzw(indices, min_size):
    """GIF LZW data with a clear code before every 12 codes, so the table
    never grows past min_size + 1 bits; simple and valid."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    size = min_size + 1
    bits, nbits, out = 0, 0, bytearray()

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    for i, v in enumerate(indices):
        if i % 12 == 0:
            put(clear)
        put(v)
    put(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes([min_size]) + bytes(blocks) + b"\0"


def write_gif(path, pixels, palette):
    h, w = len(pixels), len(pixels[0])
    pal = list(palette) + [(0, 0, 0)] * (16 - len(palette))
    data = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x83, 0, 0)
    data += b"".join(bytes(c) for c in pal)
    data += b"\x21\xf9\x04\x01\x00\x00\x00\x00"  # colour 0 transparent
    data += b"," + struct.pack("<HHHHB", 0, 0, w, h, 0)
    data += lzw([v for row in pixels for v in row], 4)
    data += b";"
    Path(path).write_bytes(data)


def disc_with(size, colour, arrow_up):
    px = [[0] * size for _ in range(size)]
    r = size / 2
    for y in range(size):
        for x in range(size):
            if (x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2 <= (r - 0.5) ** 2:
                px[y][x] = colour
    # A white arrow inside the disc.
    for y in range(size // 4, size - size // 4):
        dy = y - size // 4 if arrow_up else size - size // 4 - 1 - y
        half = min(dy, size // 4)
        for x in range(size // 2 - half, size // 2 + half):
            px[y][x] = 3
    return px


def mark(size):
    """A monitor screen with a pulse line."""
    px = [[0] * size for _ in range(size)]
    for y in range(4, size - 8):
        for x in range(2, size - 2):
            edge = y in (4, size - 9) or x in (2, size - 3)
            px[y][x] = 4 if edge else 5
    for y in range(size - 8, size - 4):
        for x in range(size // 2 - 3, size // 2 + 3):
            px[y][x] = 4
    for x in range(size // 2 - 8, size // 2 + 8):
        px[size - 4][x] = 4
    pulse = [0, 0, 0, 0, -3, -6, 4, 2, 0, 0, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    mid = (size - 4) // 2
    for i, x in enumerate(range(5, size - 5)):
        px[mid + pulse[i % len(pulse)]][x] = 1
    return px


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    palette = [(255, 0, 255), (0, 160, 0), (200, 0, 0), (255, 255, 255), (40, 40, 60), (200, 230, 255)]
    write_gif(out / "ALERTUP.GIF", disc_with(16, 1, True), palette)
    write_gif(out / "ALERTDN.GIF", disc_with(16, 2, False), palette)
    write_gif(out / "ALERT.GIF", mark(32), palette)


if __name__ == "__main__":
    main()
