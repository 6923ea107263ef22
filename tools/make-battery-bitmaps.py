#!/usr/bin/env python3
"""Writes the battery indicator's pictures (8-bit BMPs) into
resources/R8X00Strength/battery/: 2000-2005 upright (21 x 47), 2006-2011 lying
with the terminal on the left and 2012-2017 with it on the right (47 x 21), one
for each level 0..5, and 2020 (47 x 21) for an unknown level."""
import os
import struct

PALETTE = [(255, 255, 255), (0, 0, 0), (0, 176, 0), (224, 0, 0), (160, 160, 160)]
WHITE, BLACK, GREEN, RED, GREY = range(5)


def bmp(width, height, pixels):
    stride = (width + 3) & ~3
    rows = b"".join(bytes(pixels[y][x] for x in range(width)) + b"\0" * (stride - width)
                    for y in reversed(range(height)))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE) + b"\0" * 4 * (256 - len(PALETTE))
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    return header + info + palette + rows


def picture(style, level):
    """style 0 upright (terminal on top), 1 terminal left, 2 terminal right; level None: unknown."""
    upright = style == 0
    w, h = (21, 47) if upright else (47, 21)
    px = [[WHITE] * w for _ in range(h)]
    # Terminal and body in client coordinates (the window's 1-pixel edge removed).
    if style == 0:
        term, body = (6, 0, 14, 4), (0, 4, 21, 47)
    elif style == 1:
        term, body = (0, 6, 5, 14), (4, 0, 47, 21)
    else:
        term, body = (42, 6, 47, 14), (0, 0, 43, 21)
    def fill(rect, colour):
        for y in range(rect[1], rect[3]):
            for x in range(rect[0], rect[2]):
                px[y][x] = colour
    fill(term, BLACK)
    fill(body, BLACK)
    inner = (body[0] + 2, body[1] + 2, body[2] - 2, body[3] - 2)
    fill(inner, WHITE)
    if level is None:
        fill((inner[0] + 1, inner[1] + 1, inner[2] - 1, inner[3] - 1), GREY)
        return w, h, px
    colour = RED if level <= 1 else GREEN
    span = (inner[3] - inner[1]) if upright else (inner[2] - inner[0])
    for bar in range(level):
        a = 1 + bar * (span - 1) // 5
        b = (bar + 1) * (span - 1) // 5
        if style == 0:    # from the bottom up
            fill((inner[0] + 1, inner[3] - b, inner[2] - 1, inner[3] - a), colour)
        elif style == 1:  # from the right towards the terminal
            fill((inner[2] - b, inner[1] + 1, inner[2] - a, inner[3] - 1), colour)
        else:             # from the left towards the terminal
            fill((inner[0] + a, inner[1] + 1, inner[0] + b, inner[3] - 1), colour)
    return w, h, px


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "resources", "R8X00Strength", "battery")
    os.makedirs(out, exist_ok=True)
    items = [(2000 + 6 * s + l, s, l) for s in range(3) for l in range(6)] + [(2020, 1, None)]
    for ident, style, level in items:
        with open(os.path.join(out, "%d.bmp" % ident), "wb") as f:
            f.write(bmp(*picture(style, level)))


if __name__ == "__main__":
    main()
