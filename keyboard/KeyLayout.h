// Where the keys of the keyboard go, and what they read: the full keyboard for
// text (ten columns, five rows), the numeric keypad for numbers (four by four),
// the candidate bar over the digit row, and the captions of both shift states.
// Pure functions of the client size, so the dialog only moves windows.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

struct KeyPlace {
    UINT nID;
    int x;
    int y;
    int cx;
    int cy;
};

// Keys of the full keyboard, the candidate bar included (it sits on the digit row).
std::vector<KeyPlace> FullKeyboardLayout(int cxClient, int cyClient);
// Keys of the numeric keypad.
std::vector<KeyPlace> NumericKeypadLayout(int cxClient, int cyClient);

// The keys each layout shows; every other key of the keyboard is hidden.
bool IsFullKeyboardKey(UINT nID);
bool IsNumericKeypadKey(UINT nID);
bool IsCandidateBarKey(UINT nID);

// Caption of a letter or digit key with shift on or off ("&&" shows one '&').
CString KeyCaption(UINT nID, bool bShift);

// The limit at which a new digit replaces the last character of the target
// (MakeRoomForDigit): -1 when the kind has none.
int DigitRoomLimit(int nInputKind, int nLimit, const CString& text);
