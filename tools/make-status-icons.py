#!/usr/bin/env python3
"""Writes the status strip's pictures (32 x 32) into resources/R8X00Strength/status/:
154 upload in progress (a folder with a white down arrow and a yellow-green up
arrow, 8 bits per pixel), 155 network link (blue signal arcs, 24 bits per pixel),
156 logged in (a blue globe on a network bar, 8 bits per pixel)."""
import math
import os
import struct

W = H = 32
PALETTE = [(255, 255, 255), (0, 0, 0), (40, 90, 220), (230, 180, 60), (170, 220, 40), (120, 120, 120)]
WHITE, BLACK, BLUE, FOLDER, YGREEN, GREY = range(len(PALETTE))


def bmp8(px):
    rows = b"".join(bytes(px[y]) for y in reversed(range(H)))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE) + b"\0" * 4 * (256 - len(PALETTE))
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    return header + info + palette + rows


def bmp24(px):
    rows = b"".join(b"".join(bytes((b, g, r)) for r, g, b in (PALETTE[c] for c in px[y])) for y in reversed(range(H)))
    offset = 14 + 40
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def blank():
    return [[WHITE] * W for _ in range(H)]


def fill(px, x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            px[y][x] = c


def transfer():
    px = blank()
    fill(px, 2, 8, 14, 12, FOLDER)
    fill(px, 2, 11, 30, 29, FOLDER)
    for i in range(5):  # down arrow, white
        fill(px, 10 - i, 20 + i, 11 + i, 21 + i, WHITE)
    fill(px, 9, 13, 12, 20, WHITE)
    for i in range(5):  # up arrow, yellow-green
        fill(px, 21 - i, 13 + i, 22 + i, 14 + i, YGREEN)
    fill(px, 20, 18, 23, 27, YGREEN)
    return px


def signal():
    px = blank()
    cx, cy = 16, 27
    for y in range(H):
        for x in range(W):
            d = math.hypot(x - cx, y - cy)
            up = y <= cy and abs(x - cx) <= (cy - y) + 1
            if up and (d < 3 or 7 <= d < 10 or 14 <= d < 17 or 21 <= d < 24):
                px[y][x] = BLUE
    return px


def globe():
    px = blank()
    for y in range(H):
        for x in range(W):
            d = math.hypot(x - 16, y - 13)
            if d < 11:
                px[y][x] = BLUE if d > 9.5 or abs(x - 16) < 1 or abs(y - 13) < 1 or abs(d - 6) < 0.6 else WHITE
    fill(px, 15, 24, 18, 27, GREY)
    fill(px, 2, 27, 30, 30, GREY)
    return px


def main():
    folder = os.path.join(os.path.dirname(__file__), "..", "resources", "R8X00Strength", "status")
    os.makedirs(folder, exist_ok=True)
    for name, data in (("154.bmp", bmp8(transfer())), ("155.bmp", bmp24(signal())), ("156.bmp", bmp8(globe()))):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
