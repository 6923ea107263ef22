#!/usr/bin/env python3
"""Writes the drawings of the three test methods of the strength program's result
page (8-bit BMPs, 150 x 110) into resources/R8X00Strength/method/: 148 opposed
(the two transducers on opposite faces of the member), 152 surface (both on one
face) and 151 corner (one on each face of a corner). Concrete grey, transducers
black, the sound path red."""
import os
import struct

PALETTE = [(255, 255, 255), (0, 0, 0), (170, 170, 170), (220, 0, 0)]
WHITE, BLACK, GREY, RED = range(4)
W, H = 150, 110


def bmp(pixels):
    stride = (W + 3) & ~3
    rows = b"".join(bytes(pixels[y][x] for x in range(W)) + b"\0" * (stride - W) for y in reversed(range(H)))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE) + b"\0" * 4 * (256 - len(PALETTE))
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    return header + info + palette + rows


def canvas():
    return [[WHITE] * W for _ in range(H)]


def fill(px, rect, colour):
    x0, y0, x1, y1 = rect
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            px[y][x] = colour


def dashed(px, a, b, colour):
    """A dashed line from a to b, 2 pixels wide."""
    (x0, y0), (x1, y1) = a, b
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        if (i // 5) % 2:
            continue
        x = x0 + (x1 - x0) * i // steps
        y = y0 + (y1 - y0) * i // steps
        fill(px, (x, y, x + 2, y + 2), colour)


def opposed():
    px = canvas()
    fill(px, (45, 15, 105, 95), GREY)
    fill(px, (33, 45, 45, 65), BLACK)
    fill(px, (105, 45, 117, 65), BLACK)
    dashed(px, (45, 54), (104, 54), RED)
    return px


def surface():
    px = canvas()
    fill(px, (10, 40, 140, 95), GREY)
    fill(px, (25, 28, 45, 40), BLACK)
    fill(px, (105, 28, 125, 40), BLACK)
    for x in range(35, 116):
        t = (x - 35) / 80.0
        dashed_y = 40 + int(30 * 4 * t * (1 - t))
        if (x // 5) % 2 == 0:
            fill(px, (x, dashed_y, x + 2, dashed_y + 2), RED)
    return px


def corner():
    px = canvas()
    fill(px, (20, 30, 120, 100), GREY)
    fill(px, (70, 18, 90, 30), BLACK)
    fill(px, (120, 55, 132, 75), BLACK)
    dashed(px, (80, 30), (119, 65), RED)
    return px


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "R8X00Strength", "method")
    os.makedirs(folder, exist_ok=True)
    for number, draw in ((148, opposed), (152, surface), (151, corner)):
        with open(os.path.join(folder, "%d.bmp" % number), "wb") as f:
            f.write(bmp(draw()))


if __name__ == "__main__":
    main()
