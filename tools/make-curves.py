#!/usr/bin/env python3
"""Writes the regional curve files (*.cve) of the strength program into a device image.

    tools/make-curves.py IMAGE_DIR

The files go to "\\Flash Disk\\V8Uzoz\\R8X00Strength\\cve\\" of the image, one per curve
file name of the rule list. The system only reads them; they are data delivered with the
instrument, and tools/make-image writes them into every image.

File layout (little-endian): rule name and region name (20 bytes GBK each, NUL-padded),
spare int32, formula switch int32, a, b, c (float32), note (50 bytes), then four tables
(conversion, angle, surface, pumping), each: column count c, row count r (int32), min,
max (float32), c column keys, r rows of c floats led by the row key.

Sources of the tables:
- angle and surface: the published corrections of the national technical standard
  for testing concrete strength by the rebound method (rebound value corrections for a
  test angle off the horizontal, and for the casting top and bottom surfaces), at the
  published rows (the angle table has one per whole mean rebound value 20..50); values
  between rows are interpolated to 0.1 by the lookup, as the standard directs, and
  values outside the rows take the end rows;
- conversion: the standard's national curve f = 0.034488 R^1.94 10^(-0.0173 d), at
  the published grid (R 20.0 to 60.0 in steps of 0.2, d 0.0 to 6.0 mm in steps of 0.5),
  each value to 0.1 MPa; strengths outside 10.0 .. 60.0 MPa are not defined there and are
  stored as 0;
- pumping: the corrections of pumped concrete of the standard's earlier edition, by
  converted strength and carbonation depth.
No regional conversion or pumping table is published with the regional rules here: the
regional files carry the national ones, and are marked ILLUSTRATIVE below.
"""
import math
import os
from fractions import Fraction
import struct
import sys

CVE_FOLDER = ('Flash Disk', 'V8Uzoz', 'R8X00Strength', 'cve')

# Rebound value corrections for a test angle (degrees, upward positive), by mean rebound value:
# the decade rows the standard prints in bold.
ANGLE_KEYS = [90, 60, 45, 30, -30, -45, -60, -90]
ANGLE_DECADE_ROWS = [
    (20, ['-6.0', '-5.0', '-4.0', '-3.0', '2.5', '3.0', '3.5', '4.0']),
    (30, ['-5.0', '-4.0', '-3.5', '-2.5', '2.0', '2.5', '3.0', '3.5']),
    (40, ['-4.0', '-3.5', '-3.0', '-2.0', '1.5', '2.0', '2.5', '3.0']),
    (50, ['-3.5', '-3.0', '-2.5', '-1.5', '1.0', '1.5', '2.0', '2.5']),
]


def round_half_away(x):
    """x (a Fraction) to 0.1, halves away from zero, as the printed table rounds."""
    tenths = abs(x) * 10
    whole = int(tenths)
    if tenths - whole >= Fraction(1, 2):
        whole += 1
    return math.copysign(whole / 10, x) if whole else 0.0


def angle_rows():
    """One row per whole mean rebound value 20..50, as the standard prints them: the
    linear interpolation between the decade rows, to 0.1. The lookup interpolates
    between these rows; between the decade rows alone it would differ from the
    printed values by 0.1 at many whole values."""
    rows = []
    for (r0, v0), (r1, v1) in zip(ANGLE_DECADE_ROWS, ANGLE_DECADE_ROWS[1:]):
        for r in range(r0, r1):
            t = Fraction(r - r0, r1 - r0)
            rows.append((r, [round_half_away(Fraction(a) + (Fraction(b) - Fraction(a)) * t) for a, b in zip(v0, v1)]))
    last_r, last_v = ANGLE_DECADE_ROWS[-1]
    rows.append((last_r, [float(v) for v in last_v]))
    return rows

# Rebound value corrections on the casting top (1) and bottom (2) surfaces, by rebound value.
SURFACE_KEYS = [1, 2]
SURFACE_ROWS = [
    (20, [2.5, -3.0]),
    (25, [2.0, -2.5]),
    (30, [1.5, -2.0]),
    (35, [1.0, -1.5]),
    (40, [0.5, -1.0]),
    (45, [0.0, -0.5]),
    (50, [0.0, 0.0]),
]

# Pumped concrete: strength corrections by converted strength (MPa) and carbonation depth (mm).
PUMPING_KEYS = [0.0, 0.5, 1.0, 1.5, 2.0]
PUMPING_ROWS = [
    (30, [4.5, 4.5, 4.5, 3.0, 3.0]),
    (35, [4.5, 4.5, 4.5, 1.5, 1.5]),
    (40, [4.5, 4.5, 4.5, 0.0, 0.0]),
    (45, [3.0, 3.0, 3.0, 0.0, 0.0]),
    (50, [1.5, 1.5, 1.5, 0.0, 0.0]),
    (55, [0.0, 0.0, 0.0, 0.0, 0.0]),
    (60, [0.0, 0.0, 0.0, 0.0, 0.0]),
]

NATIONAL_A, NATIONAL_B, NATIONAL_C = 0.034488, 1.94, -0.0173


def round1(x):
    return math.floor(x * 10 + 0.5) / 10


def conversion_rows():
    depths = [i * 0.5 for i in range(13)]
    rows = []
    for i in range(201):
        r = 20.0 + i * 0.2
        values = []
        for d in depths:
            f = round1(NATIONAL_A * r ** NATIONAL_B * 10 ** (NATIONAL_C * d))
            values.append(f if 10.0 <= f <= 60.0 else 0.0)
        rows.append((round(r, 1), values))
    return depths, rows


def table_bytes(keys, rows, lo, hi):
    c = len(keys) + 1
    out = struct.pack('<iiff', c, len(rows), lo, hi)
    out += struct.pack('<%df' % c, 0.0, *keys)
    for key, values in rows:
        assert len(values) == c - 1
        out += struct.pack('<%df' % c, key, *values)
    assert len(out) == 16 + 4 * c * (len(rows) + 1)
    return out


def text(s, width):
    raw = s.encode('gbk')
    assert len(raw) <= width
    return raw + b'\0' * (width - len(raw))


def curve_bytes(rule_name, region, note):
    depths, conv = conversion_rows()
    out = text(rule_name, 20) + text(region, 20)
    out += struct.pack('<iifff', 0, 0, NATIONAL_A, NATIONAL_B, NATIONAL_C)
    out += text(note, 50)
    assert len(out) == 110
    out += table_bytes(depths, conv, 20.0, 60.0)
    out += table_bytes(ANGLE_KEYS, angle_rows(), 20.0, 50.0)
    out += table_bytes(SURFACE_KEYS, SURFACE_ROWS, 20.0, 50.0)
    out += table_bytes(PUMPING_KEYS, PUMPING_ROWS, 30.0, 60.0)
    return out


# File name, rule name, region, whether its conversion and pumping tables are the
# region's own (False: the national ones, ILLUSTRATIVE for that region).
CURVES = [
    ('China2020.cve', '全国规程', '全国', True),
    ('China.cve', '全国规程', '全国', True),
    ('Beijing.cve', '地方规程', '北京', False),
    ('Shanghai.cve', '地方规程', '上海', False),
    ('SiChuan.cve', '地方规程', '四川', False),
    ('JIANGSU.cve', '地方规程', '江苏', False),
    ('Shandong.cve', '地方规程', '山东', False),
    ('Shuiyun2015.cve', '行业规程', '港口', False),
    ('YunNan.cve', '地方规程', '云南', False),
    ('JT3450_2019.cve', '行业规程', '公路', False),
    ('DBJ52_T043-2019.cve', '地方规程', '贵州', False),
]


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make-curves.py IMAGE_DIR')
    folder = os.path.join(sys.argv[1], *CVE_FOLDER)
    os.makedirs(folder, exist_ok=True)
    for name, rule_name, region, own in CURVES:
        note = 'national tables' if own else 'ILLUSTRATIVE: national tables'
        data = curve_bytes(rule_name, region, note)
        path = os.path.join(folder, name)
        tmp = path + '.tmp'
        with open(tmp, 'wb') as f:
            f.write(data)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)


if __name__ == '__main__':
    main()
