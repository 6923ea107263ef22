#!/usr/bin/python3
"""Writes the launcher's pictures into resources/R8Main/:
- Images/ and ImagesEn/: one PNG per menu button, "按钮-<label>.png", a strip of
  four 400 x 50 cells side by side (normal, focused, disabled, pressed) with
  transparent corners; the button scales the strip onto its own size;
- background.bmp: the menu's background picture (642 x 484, 24-bit);
- icon.png: the program's icon (32 x 32);
- Z8Urerir.ini: the complete default system INI the program carries ("BIN" 141):
  UTF-16LE with a byte-order mark, LF line ends, the launcher's 26 keys with
  their defaults ("strDeviceType=V8700") and an empty WiFi key: the key is an
  installation setting, never a value the program carries.
Needs Pillow (Debian: python3-pil) and the fonts the window system uses
(fonts-wqy-microhei, fonts-liberation2); the outputs are committed, so only a
change of the pictures needs it."""
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "R8Main")
CELL_W, CELL_H = 400, 50
BACKGROUND = (0x45, 0x45, 0x46)
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
LATIN_FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"

# (label in the file name, English text); the Chinese text is the label itself.
BUTTONS = [
    ("测桩", "Pile test"),
    ("测强", "Strength"),
    ("测缺", "Flaw"),
    ("测缝", "Crack"),
    ("升级", "Update"),
    ("设置", "Settings"),
    ("语言", "中文 / English"),
]

# State: (fill, edge, text colour, text offset)
STATES = [
    ((0x2E, 0x5C, 0x8A, 255), (0xC8, 0xD8, 0xE8, 255), (255, 255, 255), 0),  # normal
    ((0xF0, 0xA0, 0x30, 255), (255, 255, 255, 255), (0, 0, 0), 0),          # focused
    ((0x70, 0x70, 0x70, 255), (0x90, 0x90, 0x90, 255), (0xAF, 0xAF, 0xAF), 0),  # disabled
    ((0x1C, 0x3C, 0x5C, 255), (0xF0, 0xA0, 0x30, 255), (255, 255, 255), 2),  # pressed
]


def font_for(text, size):
    if all(ord(c) < 128 for c in text):
        return ImageFont.truetype(LATIN_FONT, size)
    return ImageFont.truetype(CJK_FONT, size)


def strip(text):
    image = Image.new("RGBA", (CELL_W * 4, CELL_H), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    font = font_for(text, 30)
    for k, (fill, edge, ink, shift) in enumerate(STATES):
        x0 = k * CELL_W
        draw.rounded_rectangle((x0 + 2, 2, x0 + CELL_W - 3, CELL_H - 3), radius=14, fill=fill, outline=edge, width=3)
        left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
        x = x0 + (CELL_W - (right - left)) // 2 - left + shift
        y = (CELL_H - (bottom - top)) // 2 - top + shift
        draw.text((x, y), text, font=font, fill=ink)
    return image


def main():
    for folder, english in (("Images", False), ("ImagesEn", True)):
        os.makedirs(os.path.join(OUT, folder), exist_ok=True)
        for label, en in BUTTONS:
            strip(en if english else label).save(os.path.join(OUT, folder, "按钮-%s.png" % label), optimize=True)
    back = Image.new("RGB", (642, 484), BACKGROUND)
    draw = ImageDraw.Draw(back)
    for y in range(0, 484):
        shade = 0x45 - y * 0x18 // 484
        draw.line((0, y, 641, y), fill=(shade, shade, shade + 1))
    back.save(os.path.join(OUT, "background.bmp"))
    icon = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(icon)
    d.rounded_rectangle((1, 1, 30, 30), radius=6, fill=(0x2E, 0x5C, 0x8A, 255), outline=(255, 255, 255, 255))
    d.text((6, 6), "R8", font=ImageFont.truetype(LATIN_FONT, 16), fill=(255, 255, 255))
    icon.save(os.path.join(OUT, "icon.png"))
    keys = [("m_nLanguage", 0), ("m_nWaveLineWidth", 0), ("m_nBtnPosition", 0), ("m_nSysColor", 0),
            ("m_bIsDisplayT", 1), ("m_bIsDisplayV", 1), ("m_bIsDisplayA", 1), ("m_bIsDisplayF", 0),
            ("m_bIsDisplayE", 0), ("strProduceCompany", " "), ("strDeviceType", "V8700"),
            ("strDeviceSerialNum", "00000001"), ("strCertification", "001"), ("strTestMan", "TestMan"),
            ("strTestCard", "TestManId"), ("nCertificateDateYear", 2012), ("nCertificateDateMonth", 8),
            ("nCertificateDateDay", 8), ("nCertificateCycle", 1), ("nScreenBrightness", 100),
            ("strCertificateCode", ""), ("m_bAutoUploadFile", 1), ("m_nChannel", 0), ("m_nSecurityMode", 3),
            ("m_strPassword", ""), ("m_strSSID", "")]
    text = "[System_Parameter]=******************\n" + "".join("%s=%s\n" % kv for kv in keys)
    with open(os.path.join(OUT, "Z8Urerir.ini"), "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
