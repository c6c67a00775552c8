#!/usr/bin/env python3
"""Draws the native loopers' five overdub-mode switch images as PNG files under the folder given
(default: ../assets/Rindle). The faceplates, which carry captions, come from
make_looper_faceplates.cpp. Run it again after changing the drawing; its output is committed."""
import math
import os
import struct
import sys
import zlib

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
    for i, name in enumerate(["layer", "decay", "add", "replace", "lock"]):
        overdub(os.path.join(out, "overdub_%s.png" % name), i)


if __name__ == "__main__":
    main()
