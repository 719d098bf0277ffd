#!/usr/bin/env python3
"""Draws proxanlz.gif, the proxy module's picture that every HTML proxy report
shows beside its title: a globe behind a gateway, 32 x 32 pixels, 16 colours.

Usage: make_proxanlz.py OUT_FILE
"""
import math
import struct
import sys
from pathlib import Path

PALETTE = [(255, 255, 255), (0, 0, 0), (24, 64, 140), (60, 120, 200), (150, 195, 240), (30, 120, 60),
           (90, 180, 90), (200, 200, 200), (120, 120, 120), (250, 190, 40), (255, 255, 255)] + [(0, 0, 0)] * 5
W = H = 32


def draw():
    px = [[0] * W for _ in range(H)]
    cx, cy, r = 15.5, 13.5, 12.5
    for y in range(H):
        for x in range(W):
            d = math.hypot(x - cx, y - cy)
            if d <= r:
                # Lighter towards the upper left, as if lit from there.
                shade = math.hypot(x - cx + 5, y - cy + 5)
                px[y][x] = 4 if shade < 6 else 3 if shade < 14 else 2
                # Meridians and parallels.
                lon = abs((x - cx) / max(0.1, math.sqrt(max(r * r - (y - cy) ** 2, 0.01))))
                if abs(lon - 0.5) < 0.08 or abs(y - cy) < 0.6 or abs(abs(y - cy) - 6.5) < 0.5:
                    px[y][x] = 4
            elif d <= r + 0.9:
                px[y][x] = 1
    # The gateway: a bar across the bottom with a light.
    for y in range(24, 31):
        for x in range(3, 29):
            px[y][x] = 1 if y in (24, 30) or x in (3, 28) else 6 if y < 27 else 5
    for y in range(26, 29):
        for x in range(22, 26):
            px[y][x] = 9
    return px


def lzw(pixels, min_size):
    """GIF's LZW, with a clear code whenever the table fills."""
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

    def reset():
        return {bytes([i]): i for i in range(clear)}, min_size + 1, end + 1

    table, size, next_code = reset()
    emit(clear, size)
    word = b""
    for p in pixels:
        w = word + bytes([p])
        if w in table:
            word = w
            continue
        emit(table[word], size)
        if next_code < 4096:
            table[w] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, size, next_code = reset()
        word = bytes([p])
    if word:
        emit(table[word], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(px):
    data = lzw([c for row in px for c in row], 4)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    head = b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF3, 0, 0)
    colours = b"".join(bytes(c) for c in PALETTE)
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, W, H, 0) + b"\x04" + blocks + b"\x00"
    return head + colours + image + b"\x3b"


if __name__ == "__main__":
    Path(sys.argv[1]).parent.mkdir(parents=True, exist_ok=True)
    Path(sys.argv[1]).write_bytes(gif(draw()))
