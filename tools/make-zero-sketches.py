#!/usr/bin/env python3
"""Writes the zero calibration dialog's two sketches (24-bit BMPs, 393 x 116)
into resources/R8X00Strength/zero/: 142 shows the two transducers pressed face
to face, 143 shows them on either side of the standard rod."""
import os
import struct

W, H = 393, 116
WHITE, BLACK, GREY, DARK, ROD, CABLE = (255, 255, 255), (0, 0, 0), (176, 176, 176), (96, 96, 96), (214, 190, 120), (40, 40, 40)


def bmp(px):
    stride = (W * 3 + 3) & ~3
    rows = b"".join(b"".join(bytes((b, g, r)) for r, g, b in px[y]) + b"\0" * (stride - W * 3)
                    for y in reversed(range(H)))
    offset = 14 + 40
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def sketch(with_rod):
    px = [[WHITE] * W for _ in range(H)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                px[y][x] = colour

    def frame(x0, y0, x1, y1, colour=BLACK):
        fill(x0, y0, x1, y0 + 2, colour)
        fill(x0, y1 - 2, x1, y1, colour)
        fill(x0, y0, x0 + 2, y1, colour)
        fill(x1 - 2, y0, x1, y1, colour)

    def transducer(x0, face_right):
        # Body, its face plate towards the middle, the cable away from it.
        fill(x0, 38, x0 + 70, 78, GREY)
        frame(x0, 38, x0 + 70, 78)
        face = x0 + 64 if face_right else x0
        fill(face, 34, face + 6, 82, DARK)
        cable = (x0 - 40, x0) if face_right else (x0 + 70, x0 + 110)
        fill(cable[0], 56, cable[1], 60, CABLE)

    if with_rod:
        # The rod between the two faces, hatched.
        fill(146, 46, 248, 70, ROD)
        frame(146, 46, 248, 70)
        for x in range(150, 244, 8):
            for d in range(20):
                if 48 + d < 68 and x + d < 246:
                    px[48 + d][x + d] = DARK
        transducer(76, True)
        transducer(248, False)
    else:
        transducer(126, True)
        transducer(196, False)
    return px


def main():
    folder = os.path.join(os.path.dirname(__file__), "..", "resources", "R8X00Strength", "zero")
    os.makedirs(folder, exist_ok=True)
    for number, with_rod in ((142, False), (143, True)):
        with open(os.path.join(folder, f"{number}.bmp"), "wb") as f:
            f.write(bmp(sketch(with_rod)))


if __name__ == "__main__":
    main()
