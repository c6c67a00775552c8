#!/usr/bin/env python3
"""Draws the host's plain component images for native module panels ("dz/comp/..."): a 9 mm
knob with its pointer at the top, a button and a jack, as PNG files under res/dz/comp. The panel
scales each to its element's size and turns knobs by their value. Its output is committed."""
import math
import os
import struct
import zlib


def png(path, size, pixel):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            row += bytes(pixel(x - size / 2 + 0.5, y - size / 2 + 0.5, size / 2))
        rows.append(bytes(row))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        f.write(chunk(b"IEND", b""))


def knob(x, y, r):
    d = math.hypot(x, y)
    if d > r:
        return (0, 0, 0, 0)
    if abs(x) < r * 0.08 and -r * 0.9 < y < -r * 0.3:
        return (240, 240, 240, 255)
    return (30, 30, 32, 255) if d > r * 0.85 else (58, 58, 62, 255)


def button(x, y, r):
    d = math.hypot(x, y)
    if d > r:
        return (0, 0, 0, 0)
    return (40, 40, 40, 255) if d > r * 0.8 else (190, 190, 185, 255)


def jack(x, y, r):
    d = math.hypot(x, y)
    if d > r:
        return (0, 0, 0, 0)
    if d < r * 0.45:
        return (10, 10, 10, 255)
    return (200, 200, 205, 255) if d > r * 0.7 else (120, 120, 125, 255)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "dz", "comp")
    os.makedirs(out, exist_ok=True)
    png(os.path.join(out, "knob9mm_x.png"), 36, knob)
    png(os.path.join(out, "button_x.png"), 28, button)
    png(os.path.join(out, "jack_x.png"), 32, jack)


if __name__ == "__main__":
    main()
