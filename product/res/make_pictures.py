#!/usr/bin/env python3
"""Draws the product's pictures: the splash, about-box and tool-bar bitmaps
(8-bit and 4-bit BMP files with palettes) and the program icon.

Usage: make_pictures.py OUT_DIR
"""
import struct
import sys
from pathlib import Path

# A 5x7 font for the few letters the pictures carry.
GLYPHS = {
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "X": ["10001", "01010", "00100", "00100", "00100", "01010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    " ": ["00000"] * 7,
}

# Palette: 0 black, 1 white, 2..65 a blue ramp, 66..129 a green ramp, then
# greys; 255 is magenta, the colour that transparent drawing leaves out.
def palette256():
    pal = [(0, 0, 0), (255, 255, 255)]
    pal += [(10 + i, 30 + i * 2, 90 + i * 2) for i in range(64)]
    pal += [(20 + i, 110 + i * 2, 40 + i) for i in range(64)]
    pal += [(i * 2, i * 2, i * 2) for i in range(125)]
    pal.append((255, 0, 255))
    return pal[:256]

PAL16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]


class Canvas:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def text(self, x, y, s, scale, c):
        for ch in s:
            g = GLYPHS[ch]
            for gy, line in enumerate(g):
                for gx, bit in enumerate(line):
                    if bit == "1":
                        self.rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c)
            x += 6 * scale


def write_bmp(path, canvas, palette, bits):
    w, h = canvas.w, canvas.h
    stride = ((w * bits + 31) // 32) * 4
    rows = []
    for y in range(h - 1, -1, -1):
        row = canvas.px[y]
        if bits == 8:
            data = bytes(row)
        else:
            data = bytes((row[x] << 4) | (row[x + 1] if x + 1 < w else 0) for x in range(0, w, 2))
        rows.append(data + b"\0" * (stride - len(data)))
    pixels = b"".join(rows)
    colours = len(palette)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(pixels), 2835, 2835, colours, 0)
    Path(path).write_bytes(header + info + pal + pixels)


def splash():
    c = Canvas(410, 140)
    for y in range(140):  # a blue sky ramp
        c.rect(0, y, 410, y + 1, 2 + (y * 63) // 139)
    for i, hgt in enumerate([30, 52, 40, 70, 58, 88, 76, 100]):  # a rising bar chart
        c.rect(250 + i * 19, 126 - hgt, 264 + i * 19, 126, 66 + 20 + i * 5)
    c.rect(0, 126, 410, 140, 2)  # the ground under the bars
    c.text(22, 30, "VEXLANES", 5, 1)
    c.text(24, 80, "4.0", 3, 1)
    return c


def about():
    c = Canvas(250, 348)
    for y in range(348):
        c.rect(0, y, 250, y + 1, 2 + (y * 63) // 347)
    c.text(20, 30, "VEXLANES", 4, 1)
    for i, hgt in enumerate([40, 70, 55, 100, 85, 130]):
        c.rect(30 + i * 32, 320 - hgt, 52 + i * 32, 320, 66 + 30 + i * 5)
    return c


def buttons(height, colours):
    """Eleven 47-pixel buttons side by side; rows of 47 for each state."""
    c = Canvas(517, height, 7 if colours == 16 else 130 + 96)
    for state in range(height // 47):
        for b in range(11):
            x, y = b * 47, state * 47
            face = (2 + 8 + b * 5) if colours == 256 else [4, 2, 6, 1, 3, 5, 12, 10, 9, 14, 8][b]
            if state == 2:
                face = 130 + 60 if colours == 256 else 8
            inset = 2 if state == 1 else 0
            c.rect(x + 8 + inset, y + 8 + inset, x + 39 + inset, y + 39 + inset, face)
            c.rect(x + 16 + inset, y + 16 + inset, x + 31 + inset, y + 31 + inset, 1 if colours == 256 else 15)
    return c


def write_icon(path):
    """A 32x32 icon: four green bars on a dark blue square, 32-bit colour."""
    size = 32
    heights = [10, 16, 8, 22]
    pixels = []
    for y in range(size - 1, -1, -1):  # bottom-up rows
        for x in range(size):
            if not (2 <= x < 30 and 2 <= y < 30):
                pixels.append((0, 0, 0, 0))
                continue
            bar, within = divmod(x - 4, 6)
            if 0 <= bar < 4 and within < 4 and 4 <= y < 4 + heights[bar]:
                pixels.append((40, 190, 70, 255))
            else:
                pixels.append((20, 50, 130, 255))
    xor = b"".join(bytes((b, g, r, a)) for r, g, b, a in pixels)
    mask = b"\0" * (size * 4)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    Path(path).write_bytes(header + entry + image)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    pal = palette256()
    write_bmp(out / "splash.bmp", splash(), pal, 8)
    write_bmp(out / "about.bmp", about(), pal, 8)
    write_bmp(out / "buttons256.bmp", buttons(141, 256), pal, 8)
    write_bmp(out / "buttons16.bmp", buttons(141, 16), PAL16, 4)
    write_bmp(out / "buttons_small.bmp", buttons(47, 256), pal, 8)
    write_icon(out / "vexlane.ico")


if __name__ == "__main__":
    main()
