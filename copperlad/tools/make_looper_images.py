#!/usr/bin/env python3
"""Draws the native loopers' plain images: the Rindle (38 HP) and Skiv (12 HP) faceplates and the
five overdub-mode switch images, as PNG files under the folder given (default: ../assets/Rindle).

The host scales images to the element's size, so the pictures are drawn at 4 pixels per mm.
Run it again after changing the drawing; its output is committed."""
import math
import os
import struct
import sys
import zlib

PX_PER_MM = 4.0


def png(path, width, height, pixel):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes(pixel(x, y))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", raw))
        f.write(chunk(b"IEND", b""))


HEAD_COLOURS = [(255, 59, 48), (255, 247, 10), (63, 140, 255), (255, 90, 240)]


def faceplate(path, hp, heads):
    width_mm, height_mm = hp * 5.08, 128.5
    w, h = int(width_mm * PX_PER_MM), int(height_mm * PX_PER_MM)

    def pixel(x, y):
        mx, my = x / PX_PER_MM, y / PX_PER_MM
        if mx < 0.8 or mx > width_mm - 0.8 or my < 0.8 or my > height_mm - 0.8:
            return (90, 70, 50, 255)
        for k in range(heads):
            left = 10.293 + 47.760 * k - 6.0 if heads > 1 else 3.0
            right = left + 41.5 if heads > 1 else width_mm - 3.0
            if left <= mx <= right and 38.0 <= my <= 40.0:
                return HEAD_COLOURS[k] + (255,)
        if 108.5 <= my <= 123.5 and 2.0 <= mx <= width_mm - 2.0:
            return (34, 30, 27, 255)
        return (48, 42, 38, 255)

    png(path, w, h, pixel)


def overdub(path, mode):
    size = 28

    def pixel(x, y):
        cx, cy = x - size / 2 + 0.5, y - size / 2 + 0.5
        r = math.hypot(cx, cy)
        if r > size / 2:
            return (0, 0, 0, 0)
        if r > size / 2 - 2:
            return (20, 20, 20, 255)
        # One stroke per mode: its angle tells the position.
        angle = math.radians(-90 + 60 * mode)
        along = cx * math.cos(angle) + cy * math.sin(angle)
        across = abs(-cx * math.sin(angle) + cy * math.cos(angle))
        if 0 <= along <= size / 2 - 4 and across < 2:
            return (235, 225, 205, 255)
        return (70, 64, 58, 255)

    png(path, size, size, pixel)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "Rindle")
    os.makedirs(out, exist_ok=True)
    faceplate(os.path.join(out, "Rindle.png"), 38, 4)
    faceplate(os.path.join(out, "Skiv.png"), 12, 1)
    for i, name in enumerate(["layer", "decay", "add", "replace", "lock"]):
        overdub(os.path.join(out, "overdub_%s.png" % name), i)


if __name__ == "__main__":
    main()
