#!/usr/bin/env python3
"""Writes GBK test vectors from Python's own gbk codec, a converter independent
of the one the layer uses, for the full check of the code page.

Output: 2 x 65536 big-endian 16-bit entries.
  1. for each code point U+0000..U+FFFF: its GBK bytes (one byte b as 0x00bb,
     two bytes as lead * 256 + trail), 0xFFFF when the codec has none;
  2. for each index i: i < 0x100 the code point of the single byte i, else the
     code point of the byte pair (i >> 8, i & 0xFF); 0xFFFF when the codec
     decodes it to anything but one character.
"""
import struct
import sys

NONE = 0xFFFF


def encode(cp):
    if 0xD800 <= cp <= 0xDFFF:
        return NONE
    try:
        b = chr(cp).encode("gbk")
    except UnicodeEncodeError:
        return NONE
    if len(b) == 1:
        return b[0]
    return b[0] << 8 | b[1]


def decode(i):
    raw = bytes([i]) if i < 0x100 else bytes([i >> 8, i & 0xFF])
    if i >= 0x100 and not 0x81 <= raw[0] <= 0xFE:
        return NONE
    try:
        s = raw.decode("gbk")
    except UnicodeDecodeError:
        return NONE
    return ord(s) if len(s) == 1 else NONE


def main():
    out = bytearray()
    for cp in range(0x10000):
        out += struct.pack(">H", encode(cp))
    for i in range(0x10000):
        out += struct.pack(">H", decode(i))
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
