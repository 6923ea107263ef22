#!/usr/bin/env python3
"""Writes the soft keyboard's pinyin table ("\\Windows\\hanzi.txt") from the Unicode
Han database of the build machine (Debian's unicode-data package).

    make-hanzi.py OUTPUT [--unihan DIR]

Characters: every ideograph with a kMandarin reading that the device's 8-bit code
page (936) can hold. Its readings: kMandarin, plus the readings kHanyuPinlu and
kTGHZ2013 give it (so 行 is found under hang as well as xing). Tones are dropped,
ü is typed as v.

Order of the candidates of one pinyin: the characters of GB2312 (the simplified
set the operators use) before the rest of GBK, each part most frequent first: the
reading's count in kHanyuPinlu, then kFrequency (1 most common .. 5), then GB2312
level 1 before level 2, then the character's primary reading before its others,
then the code in GBK.

Record format (what the keyboard reads): lower-case pinyin a-z, its candidates in
code page 936, '#', and a line feed for the eye. A record must stay below 3000
bytes; the generator fails rather than write a longer one.
"""
import bz2
import collections
import io
import os
import re
import sys
import unicodedata
import zipfile

MAX_RECORD = 2999  # bytes of one record before its '#'
GB2312_COUNT = 6763


def open_unihan(directory, name):
    """The text of Unihan_<name>.txt from DIR: plain, bz2 or inside Unihan.zip."""
    plain = os.path.join(directory, "Unihan_%s.txt" % name)
    if os.path.exists(plain):
        return open(plain, encoding="utf-8")
    packed = plain + ".bz2"
    if os.path.exists(packed):
        return io.TextIOWrapper(bz2.open(packed), encoding="utf-8")
    archive = os.path.join(directory, "Unihan.zip")
    if os.path.exists(archive):
        z = zipfile.ZipFile(archive)
        return io.TextIOWrapper(z.open("Unihan_%s.txt" % name), encoding="utf-8")
    sys.exit("make-hanzi: Unihan_%s.txt not found in %s (package unicode-data)" % (name, directory))


def fields(directory, name, wanted):
    """{field: {code point: value}} for the wanted fields of one Unihan file."""
    out = {f: {} for f in wanted}
    with open_unihan(directory, name) as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            parts = line.rstrip("\n").split("\t", 2)
            if len(parts) == 3 and parts[1] in out:
                out[parts[1]][int(parts[0][2:], 16)] = parts[2]
    return out


def plain_pinyin(reading):
    """'lǜ' -> 'lv', 'zhōng' -> 'zhong'; None when something else is left."""
    s = unicodedata.normalize("NFD", reading.strip().lower()).replace("u\u0308", "v")
    s = "".join(c for c in s if not unicodedata.combining(c))
    return s if re.fullmatch("[a-z]+", s) else None


def gbk_bytes(ch):
    """The character in code page 936, or None when it has no unambiguous place."""
    try:
        b = ch.encode("gbk")
    except UnicodeEncodeError:
        return None
    # Only double-byte codes that decode back to the same character everywhere
    # (the GB 18030 reading of the same bytes too: a few GBK codes mean a private
    # use character in one table and an ideograph in another).
    if len(b) != 2 or b.decode("gbk") != ch or b.decode("gb18030") != ch:
        return None
    return b


def main(argv):
    args = list(argv[1:])
    directory = "/usr/share/unicode"
    if "--unihan" in args:
        i = args.index("--unihan")
        directory = args[i + 1]
        del args[i : i + 2]
    if len(args) != 1:
        sys.exit(__doc__)
    output = args[0]

    readings = fields(directory, "Readings", ["kMandarin", "kHanyuPinlu", "kTGHZ2013"])
    frequency = fields(directory, "DictionaryLikeData", ["kFrequency"])["kFrequency"]
    gb0 = fields(directory, "OtherMappings", ["kGB0"])["kGB0"]

    # pinyin -> {character: sort key}
    table = collections.defaultdict(dict)
    in_gb2312 = 0
    for cp, mandarin in readings["kMandarin"].items():
        ch = chr(cp)
        code = gbk_bytes(ch)
        if code is None:
            continue
        if cp in gb0:
            in_gb2312 += 1
        row = int(gb0[cp][:2]) if cp in gb0 else 99
        level = 0 if row < 56 else 1 if row < 99 else 2
        freq = int(frequency.get(cp, "6"))

        counts = collections.Counter()
        for item in readings["kHanyuPinlu"].get(cp, "").split():
            m = re.fullmatch(r"(.+)\((\d+)\)", item)
            if m and plain_pinyin(m.group(1)):
                counts[plain_pinyin(m.group(1))] += int(m.group(2))
        primary = [plain_pinyin(r) for r in mandarin.split()]
        others = [plain_pinyin(item.split(":", 1)[-1]) for item in readings["kTGHZ2013"].get(cp, "").split()]
        for p in primary + list(counts) + others:
            if p is None:
                continue
            key = (level == 2, -counts[p], freq, level, 0 if p in primary else 1, code)
            if ch not in table[p] or key < table[p][ch]:
                table[p][ch] = key

    if in_gb2312 < GB2312_COUNT:
        sys.exit("make-hanzi: only %d of the %d GB2312 characters have a reading" % (in_gb2312, GB2312_COUNT))

    out = bytearray()
    for p in sorted(table):
        chars = sorted(table[p], key=lambda c: table[p][c])
        record = p.encode("ascii") + b"".join(gbk_bytes(c) for c in chars)
        if len(record) > MAX_RECORD:
            sys.exit("make-hanzi: the record of %s has %d bytes" % (p, len(record)))
        out += record + b"#\n"

    tmp = output + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(tmp, "wb") as f:
        f.write(out)
    os.replace(tmp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
