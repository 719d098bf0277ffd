#!/usr/bin/env python3
"""Draws the link report's pictures: the section icons and blanks (GIF) and
the page banners (baseline JPEG), into OUT_DIR under the names the report
copies.

Usage: make_report_images.py OUT_DIR
"""
import math
import struct
import sys
from pathlib import Path

# A 5x7 font for the few letters the pictures carry.
GLYPHS = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01111 10000 10000 10000 10000 10000 01111", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01111 10000 10000 10011 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "K": "10001 10010 10100 11000 10100 10010 10001",
    "L": "10000 10000 10000 10000 10000 10000 11111", "M": "10001 11011 10101 10101 10001 10001 10001",
    "N": "10001 11001 10101 10011 10001 10001 10001", "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 10001 11110 10000 10000 10000", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 01010 01010 00100",
    "X": "10001 01010 00100 00100 00100 01010 10001", "Y": "10001 10001 01010 00100 00100 00100 00100",
    "Z": "11111 00001 00010 00100 01000 10000 11111", "!": "00100 00100 00100 00100 00100 00000 00100",
    "?": "01110 10001 00001 00110 00100 00000 00100", "<": "00010 00100 01000 10000 01000 00100 00010",
    ">": "01000 00100 00010 00001 00010 00100 01000", "/": "00001 00010 00010 00100 01000 01000 10000",
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "4": "00010 00110 01010 10010 11111 00010 00010", " ": "00000 00000 00000 00000 00000 00000 00000",
}


class Canvas:
    """RGB pixels, drawn with a few shapes."""

    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx + 0.5) ** 2 + (y - cy + 0.5) ** 2 <= r * r:
                    self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, width=2):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1) * 2
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            self.rect(int(x - width / 2), int(y - width / 2), int(x + width / 2) + 1, int(y + width / 2) + 1, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s.upper():
            rows = GLYPHS.get(ch, GLYPHS[" "]).split()
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == "1":
                        self.rect(x + i * scale, y + j * scale, x + (i + 1) * scale, y + (j + 1) * scale, c)
            x += 6 * scale

    def gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
            for x in range(self.w):
                self.px[y][x] = c


# ---- GIF (89a, LZW) ---------------------------------------------------------

def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    size = min_size + 1
    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    emit(clear, size)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w], size)
        if nxt < 4096:
            table[wk] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {(i,): i for i in range(clear)}
            nxt = end + 1
            size = min_size + 1
        w = (k,)
    if w:
        emit(table[w], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(path, canvas, transparent=None):
    colours = []
    index = {}
    pixels = []
    for row in canvas.px:
        for c in row:
            if c not in index:
                if len(colours) == 256:
                    raise SystemExit(f"{path}: more than 256 colours")
                index[c] = len(colours)
                colours.append(c)
            pixels.append(index[c])
    bits = max(2, math.ceil(math.log2(max(2, len(colours)))))
    colours += [(0, 0, 0)] * ((1 << bits) - len(colours))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", canvas.w, canvas.h, 0x80 | (bits - 1), 0, 0)
    for c in colours:
        data += bytes(c)
    if transparent is not None and transparent in index:
        data += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 1, 0, index[transparent], 0)
    data += struct.pack("<BHHHHB", 0x2C, 0, 0, canvas.w, canvas.h, 0)
    data.append(bits)
    stream = lzw(pixels, bits)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00\x3B"
    Path(path).write_bytes(bytes(data))


# ---- JPEG (baseline, 4:4:4) -------------------------------------------------

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
          21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53,
          60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22,
          29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103,
          121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66,
            99, 99, 99, 99, 99, 99] + [99] * 32
# The standard Huffman tables: code counts per length, then the values.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738"
    "393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4"
    "a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "0001020311040521310612415107617113223281081442" "91a1b1c109233352f0156272d10a162434e125f11718191a"
    "262728292a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a"
    "92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9ea"
    "f2f3f4f5f6f7f8f9fa"))


def huffman_codes(spec):
    counts, values = spec
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, code, length):
        self.acc = (self.acc << length) | (code & ((1 << length) - 1))
        self.n += length
        while self.n >= 8:
            byte = (self.acc >> (self.n - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
            self.n -= 8
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def scaled(table, quality):
    s = 5000 / quality if quality < 50 else 200 - quality * 2
    return [min(255, max(1, (q * s + 50) // 100)) for q in table]


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                row = block[y * 8:y * 8 + 8]
                cy = COS[v][y]
                s += cy * sum(row[x] * COS[u][x] for x in range(8))
            cu = 1 / math.sqrt(2) if u == 0 else 1
            cv = 1 / math.sqrt(2) if v == 0 else 1
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def magnitude(v):
    n = abs(v).bit_length()
    return n, (v if v >= 0 else v + (1 << n) - 1)


def write_jpeg(path, canvas, quality=85):
    qs = [scaled(LUMA_Q, quality), scaled(CHROMA_Q, quality)]
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    w, h = canvas.w, canvas.h
    planes = [[], [], []]
    for y in range((h + 7) // 8 * 8):
        for x in range((w + 7) // 8 * 8):
            r, g, b = canvas.px[min(y, h - 1)][min(x, w - 1)]
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
    stride = (w + 7) // 8 * 8
    bw = BitWriter()
    prev = [0, 0, 0]
    for by in range(0, (h + 7) // 8 * 8, 8):
        for bx in range(0, stride, 8):
            for comp in range(3):
                t = 0 if comp == 0 else 1
                block = [planes[comp][(by + y) * stride + bx + x] for y in range(8) for x in range(8)]
                coef = fdct(block)
                q = [int(round(coef[ZIGZAG[i]] / qs[t][ZIGZAG[i]])) for i in range(64)]
                diff = q[0] - prev[comp]
                prev[comp] = q[0]
                n, bits = magnitude(diff)
                bw.put(*dc[t][n])
                if n:
                    bw.put(bits, n)
                run = 0
                for i in range(1, 64):
                    if q[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bw.put(*ac[t][0xF0])
                        run -= 16
                    n, bits = magnitude(q[i])
                    bw.put(*ac[t][(run << 4) | n])
                    bw.put(bits, n)
                    run = 0
                if run:
                    bw.put(*ac[t][0x00])
    bw.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    data = bytearray(b"\xFF\xD8")
    data += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for t in range(2):
        data += segment(0xDB, bytes([t]) + bytes(qs[t][ZIGZAG[i]] for i in range(64)))
    data += segment(0xC0, struct.pack(">BHHB", 8, h, w, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls, tid, spec in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        data += segment(0xC4, bytes([(cls << 4) | tid]) + bytes(spec[0]) + bytes(spec[1]))
    data += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    data += bw.out + b"\xFF\xD9"
    Path(path).write_bytes(bytes(data))


# ---- the pictures -----------------------------------------------------------

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
RED, GREEN, BLUE = (200, 30, 30), (30, 150, 50), (30, 70, 170)
ORANGE, GREY, YELLOW = (230, 140, 20), (128, 128, 128), (240, 200, 40)
MAGENTA = (255, 0, 255)  # left out where a picture is transparent


def icon(draw, size=32):
    c = Canvas(size, size, MAGENTA)
    draw(c)
    return c


def chain(c, colour, broken):
    # Two links of a chain, pulled apart when broken.
    gap = 4 if broken else 0
    for (x0, y0) in ((3 - gap, 12), (15 + gap, 12)):
        c.rect(x0, y0, x0 + 14, y0 + 3, colour)
        c.rect(x0, y0 + 7, x0 + 14, y0 + 10, colour)
        c.rect(x0, y0, x0 + 3, y0 + 10, colour)
        c.rect(x0 + 11, y0, x0 + 14, y0 + 10, colour)
    if broken:
        c.line(14, 4, 18, 28, RED, 2)


def page(c, colour):
    c.rect(7, 3, 25, 29, WHITE)
    for x0, y0, x1, y1 in ((7, 3, 25, 4), (7, 28, 25, 29), (7, 3, 8, 29), (24, 3, 25, 29)):
        c.rect(x0, y0, x1, y1, colour)
    for y in range(8, 26, 4):
        c.rect(10, y, 22, y + 1, GREY)


def badge(c, colour, glyph):
    c.disc(16, 16, 14, colour)
    c.text(16 - 5, 16 - 7, glyph, WHITE, 2)


def bars(c, colours):
    for i, (hgt, col) in enumerate(zip((10, 18, 26, 14), colours)):
        c.rect(4 + i * 7, 30 - hgt, 9 + i * 7, 30, col)


def clock(c, colour, hand):
    c.disc(16, 16, 13, colour)
    c.disc(16, 16, 10, WHITE)
    c.line(16, 16, 16, 8, BLACK, 2)
    c.line(16, 16, 16 + hand[0], 16 + hand[1], BLACK, 2)


def picture(c):
    c.rect(3, 6, 29, 26, BLUE)
    c.rect(5, 8, 27, 24, (170, 210, 250))
    c.disc(11, 13, 3, YELLOW)
    c.line(6, 23, 14, 15, GREEN, 3)
    c.line(14, 15, 26, 23, GREEN, 3)


def banner(title, top, bottom):
    c = Canvas(600, 60, top)
    c.gradient(top, bottom)
    c.rect(0, 56, 600, 60, WHITE)
    c.text(16, 16, title, WHITE, 4)
    return c


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    blank = Canvas(100, 100, MAGENTA)
    write_gif(out / "BLANK.GIF", blank, MAGENTA)
    gifs = {
        "BROKENLK.GIF": lambda c: chain(c, BLUE, True),
        "BROKENPG.GIF": lambda c: (page(c, BLUE), c.line(9, 6, 23, 26, RED, 3)),
        "ERROR.GIF": lambda c: badge(c, RED, "!"),
        "FILE.GIF": lambda c: page(c, GREY),
        "GENERAL.GIF": lambda c: badge(c, BLUE, "I"),
        "GRAPHIC.GIF": picture,
        "LINK.GIF": lambda c: chain(c, BLUE, False),
        "NEWEST.GIF": lambda c: clock(c, GREEN, (6, 2)),
        "OK.GIF": lambda c: (c.disc(16, 16, 14, GREEN), c.line(9, 16, 14, 22, WHITE, 3), c.line(14, 22, 24, 9, WHITE, 3)),
        "OLDEST.GIF": lambda c: clock(c, GREY, (-6, 2)),
        "OTHER.GIF": lambda c: badge(c, ORANGE, "?"),
        "SLOWEST.GIF": lambda c: (c.disc(16, 18, 13, GREY), c.disc(16, 18, 10, WHITE), c.line(16, 18, 8, 12, RED, 3)),
        "STATS.GIF": lambda c: bars(c, (BLUE, GREEN, ORANGE, RED)),
        "SUGGEST.GIF": lambda c: (c.disc(16, 13, 10, YELLOW), c.rect(12, 23, 21, 29, GREY)),
        "SYNTAX.GIF": lambda c: (c.text(3, 9, "</>", RED, 2)),
        "UNVERIF.GIF": lambda c: badge(c, GREY, "?"),
    }
    for name, draw in gifs.items():
        write_gif(out / name, icon(draw), MAGENTA)
    mark = Canvas(48, 48, MAGENTA)
    mark.disc(24, 24, 22, BLUE)
    mark.disc(24, 24, 17, WHITE)
    chain_c = icon(lambda c: chain(c, BLUE, False))
    for y in range(32):
        for x in range(32):
            if chain_c.px[y][x] != MAGENTA:
                mark.px[y + 8][x + 8] = chain_c.px[y][x]
    write_gif(out / "DOZAZADO.GIF", mark, MAGENTA)
    logo = Canvas(150, 40, WHITE)
    logo.rect(0, 0, 150, 4, BLUE)
    logo.rect(0, 36, 150, 40, BLUE)
    logo.text(8, 10, "VEXLANE", BLUE, 3)
    write_gif(out / "VXLOGOSS.GIF", logo)
    banners = {
        "GENERAL.JPG": ("SITE SUMMARY", (20, 60, 140), (90, 140, 220)),
        "STATS.JPG": ("FILE TYPES", (20, 110, 60), (110, 190, 120)),
        "ERRORS.JPG": ("LINK ERRORS", (140, 30, 30), (220, 110, 90)),
        "IMAGES.JPG": ("IMAGE CATALOG", (90, 50, 130), (170, 130, 210)),
        "IMPROVE.JPG": ("SUGGESTIONS", (150, 100, 10), (230, 190, 80)),
    }
    for name, (title, top, bottom) in banners.items():
        write_jpeg(out / name, banner(title, top, bottom))


if __name__ == "__main__":
    main()
