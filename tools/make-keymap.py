#!/usr/bin/env python3
"""Writes the keymap of the image's keypad for Qt's evdev keyboard handler.

On a board whose touch screen is read through tslib (QT_QPA_FB_NO_LIBINPUT=1),
Qt reads the keypad through its evdev keyboard handler, which turns the
kernel's key codes into keys through a keymap. Its built-in one (a US PC
keyboard) has no F13 and F14 (the keypad's Sample and power keys): it drops
them. The power-on unit names this file instead
(QT_QPA_EVDEV_KEYBOARD_PARAMETERS=keymap=...), and since it then stands for
every keyboard of the board, it is a whole US PC keyboard too: letters with
Shift and Caps Lock, digits and punctuation with Shift, the numeric pad with
Num Lock, the modifiers, the function, editing and arrow keys and a board's
power button, as Qt's own has them (not its media keys). It switches
no console and has no key that ends the program (Ctrl+Alt+Backspace) or
restarts the board (Ctrl+Alt+Del).

The file is the binary keymap Qt's evdev handler reads (what Qt's kmap2qmap
writes), in QDataStream's byte order (big-endian):
  quint32 magic 'QMAP', quint32 version 1, quint32 mapping count,
  quint32 composing count,
  per mapping: quint16 key code, quint16 character (0xffff: none),
               quint32 Qt key | Qt modifiers, quint8 modifiers it applies to,
               quint8 flags, quint16 special (the modifier a modifier key sets),
  per composing: quint16 first, second, result (none here).

  make-keymap.py FILE
"""
import os
import struct
import sys

MAGIC = 0x514D4150  # 'QMAP'
VERSION = 1

# Qt's key codes (Qt::Key) and the keypad modifier (Qt::KeypadModifier).
KEY_ESCAPE = 0x01000000
KEY_TAB = 0x01000001
KEY_BACKSPACE = 0x01000003
KEY_RETURN = 0x01000004
KEY_ENTER = 0x01000005
KEY_INSERT = 0x01000006
KEY_DELETE = 0x01000007
KEY_PAUSE = 0x01000008
KEY_PRINT = 0x01000009
KEY_HOME = 0x01000010
KEY_END = 0x01000011
KEY_LEFT = 0x01000012
KEY_UP = 0x01000013
KEY_RIGHT = 0x01000014
KEY_DOWN = 0x01000015
KEY_PAGEUP = 0x01000016
KEY_PAGEDOWN = 0x01000017
KEY_SHIFT = 0x01000020
KEY_CONTROL = 0x01000021
KEY_META = 0x01000022
KEY_ALT = 0x01000023
KEY_CAPSLOCK = 0x01000024
KEY_NUMLOCK = 0x01000025
KEY_SCROLLLOCK = 0x01000026
KEY_F1 = 0x01000030  # F1 to F35 follow each other
KEY_MENU = 0x01000055
KEY_POWEROFF = 0x010000B7
KEY_ALTGR = 0x01001103
KEYPAD = 0x20000000

NO_CHARACTER = 0xFFFF

# The handler's modifier bits (which entry applies) and flags.
MOD_PLAIN = 0x00
MOD_SHIFT = 0x01
MOD_ALTGR = 0x02
MOD_CONTROL = 0x04
MOD_ALT = 0x08
IS_LETTER = 0x02
IS_MODIFIER = 0x04

# The kernel's key codes (linux/input-event-codes.h) of the keys the map has.
KEY_CODES = {
    "ESC": 1, "MINUS": 12, "EQUAL": 13, "BACKSPACE": 14, "TAB": 15,
    "LEFTBRACE": 26, "RIGHTBRACE": 27, "ENTER": 28, "LEFTCTRL": 29,
    "SEMICOLON": 39, "APOSTROPHE": 40, "GRAVE": 41, "LEFTSHIFT": 42, "BACKSLASH": 43,
    "COMMA": 51, "DOT": 52, "SLASH": 53, "RIGHTSHIFT": 54, "KPASTERISK": 55,
    "LEFTALT": 56, "SPACE": 57, "CAPSLOCK": 58, "NUMLOCK": 69, "SCROLLLOCK": 70,
    "KPMINUS": 74, "KPPLUS": 78, "KPDOT": 83, "102ND": 86,
    "KPENTER": 96, "RIGHTCTRL": 97, "KPSLASH": 98, "SYSRQ": 99, "RIGHTALT": 100,
    "HOME": 102, "UP": 103, "PAGEUP": 104, "LEFT": 105, "RIGHT": 106, "END": 107,
    "DOWN": 108, "PAGEDOWN": 109, "INSERT": 110, "DELETE": 111, "POWER": 116,
    "KPEQUAL": 117, "PAUSE": 119, "LEFTMETA": 125, "RIGHTMETA": 126, "COMPOSE": 127,
}
# The letter rows, the digit row and the numeric pad's digits, by key code.
LETTER_ROWS = [(16, "qwertyuiop"), (30, "asdfghjkl"), (44, "zxcvbnm")]
DIGIT_ROW = [(2 + i, d) for i, d in enumerate("1234567890")]
SHIFTED_DIGITS = "!@#$%^&*()"
KEYPAD_DIGITS = {71: "7", 72: "8", 73: "9", 75: "4", 76: "5", 77: "6", 79: "1", 80: "2", 81: "3", 82: "0"}
# F1 to F10, F11, F12, and the keypad's F13 (Sample) and F14 (the power key).
FUNCTION_KEYS = list(range(59, 69)) + [87, 88, 183, 184]


def qt_key_of(ch):
    """Qt's key for a printable character: its code, letters in upper case."""
    return ord(ch.upper())


def mappings():
    rows = []

    def key(code, qt_key, char=None, modifiers=MOD_PLAIN, flags=0, special=0):
        rows.append((code, ord(char) if char else NO_CHARACTER, qt_key, modifiers, flags, special))

    def printable(code, plain, shifted):
        key(code, qt_key_of(plain), plain)
        key(code, qt_key_of(shifted), shifted, MOD_SHIFT)

    def modifier(code, qt_key, bit):
        key(code, qt_key, flags=IS_MODIFIER, special=bit)

    k = KEY_CODES
    key(k["ESC"], KEY_ESCAPE)
    for (code, digit), shifted in zip(DIGIT_ROW, SHIFTED_DIGITS):
        printable(code, digit, shifted)
    for name, plain, shifted in [("MINUS", "-", "_"), ("EQUAL", "=", "+"), ("LEFTBRACE", "[", "{"),
                                 ("RIGHTBRACE", "]", "}"), ("SEMICOLON", ";", ":"), ("APOSTROPHE", "'", '"'),
                                 ("GRAVE", "`", "~"), ("BACKSLASH", "\\", "|"), ("COMMA", ",", "<"),
                                 ("DOT", ".", ">"), ("SLASH", "/", "?"), ("102ND", "<", ">")]:
        printable(k[name], plain, shifted)
    key(k["BACKSPACE"], KEY_BACKSPACE)
    key(k["TAB"], KEY_TAB)  # Shift+Tab: the handler makes it Backtab
    key(k["ENTER"], KEY_RETURN)
    key(k["SPACE"], ord(" "), " ")
    key(k["SPACE"], ord(" "), " ", MOD_SHIFT)
    for first, letters in LETTER_ROWS:
        for i, letter in enumerate(letters):
            key(first + i, qt_key_of(letter), letter, flags=IS_LETTER)
            key(first + i, qt_key_of(letter), letter.upper(), MOD_SHIFT, IS_LETTER)
    modifier(k["LEFTSHIFT"], KEY_SHIFT, MOD_SHIFT)
    modifier(k["RIGHTSHIFT"], KEY_SHIFT, MOD_SHIFT)
    modifier(k["LEFTCTRL"], KEY_CONTROL, MOD_CONTROL)
    modifier(k["RIGHTCTRL"], KEY_CONTROL, MOD_CONTROL)
    modifier(k["LEFTALT"], KEY_ALT, MOD_ALT)
    modifier(k["RIGHTALT"], KEY_ALTGR, MOD_ALTGR)
    key(k["LEFTMETA"], KEY_META)
    key(k["RIGHTMETA"], KEY_META)
    key(k["COMPOSE"], KEY_MENU)
    key(k["CAPSLOCK"], KEY_CAPSLOCK)
    key(k["NUMLOCK"], KEY_NUMLOCK)
    key(k["SCROLLLOCK"], KEY_SCROLLLOCK)
    # The numeric pad: digits and the decimal point while Num Lock is on; without
    # it the handler makes them the editing and arrow keys printed beside them.
    for code, digit in KEYPAD_DIGITS.items():
        key(code, qt_key_of(digit) | KEYPAD, digit)
    for name, ch in [("KPDOT", "."), ("KPMINUS", "-"), ("KPPLUS", "+"), ("KPASTERISK", "*"),
                     ("KPSLASH", "/"), ("KPEQUAL", "=")]:
        key(k[name], qt_key_of(ch) | KEYPAD, ch)
    key(k["KPENTER"], KEY_ENTER | KEYPAD)
    for i, code in enumerate(FUNCTION_KEYS):
        key(code, KEY_F1 + i)
    for name, qt_key in [("HOME", KEY_HOME), ("UP", KEY_UP), ("PAGEUP", KEY_PAGEUP), ("LEFT", KEY_LEFT),
                         ("RIGHT", KEY_RIGHT), ("END", KEY_END), ("DOWN", KEY_DOWN), ("PAGEDOWN", KEY_PAGEDOWN),
                         ("INSERT", KEY_INSERT), ("DELETE", KEY_DELETE), ("PAUSE", KEY_PAUSE),
                         ("SYSRQ", KEY_PRINT)]:
        key(k[name], qt_key)
    # A board's own power button, which the layer takes as the keypad's power
    # key (F14).
    key(k["POWER"], KEY_POWEROFF)
    return rows


def keymap_bytes():
    rows = mappings()
    seen = set()
    for row in rows:
        entry = (row[0], row[3])
        if entry in seen:
            raise SystemExit("make-keymap: key code %d has two entries for modifiers %#x" % entry)
        seen.add(entry)
    data = bytearray(struct.pack(">IIII", MAGIC, VERSION, len(rows), 0))
    for row in rows:
        data += struct.pack(">HHIBBH", *row)
    return bytes(data)


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make-keymap.py FILE")
    target = sys.argv[1]
    tmp = target + ".new"
    with open(os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), "wb") as f:
        f.write(keymap_bytes())
        f.flush()
        os.fsync(f.fileno())
    os.chmod(tmp, 0o644)
    os.replace(tmp, target)


if __name__ == "__main__":
    main()
