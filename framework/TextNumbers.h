// Conversions between texts and numbers, and the hexadecimal helpers.
//
// Number texts are read and written in the C conventions whatever locale the
// process runs in: "." is the decimal point, digits are ASCII.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

CString IntToText(int value);
// Decimal with an optional sign after leading white space, stopping at the first
// other character; 0 when nothing converts. Values beyond the int range saturate.
int TextToInt(const CString& text);
// Decimal floating point as the C library reads it, stopping at the first other
// character; 0 when nothing converts.
float TextToFloat(const CString& text);
// The same reading kept in double precision.
double TextToDouble(const CString& text);
// `value` with exactly `decimals` decimals (negative counts as 0).
CString FormatFloat(float value, int decimals);

// The text as GBK into `buffer` of `bufferSize` bytes, NUL-terminated: at most
// bufferSize - 1 bytes of text, never half a double-byte character; what GBK
// cannot hold becomes '?'. Returns the number of text bytes written (0 and
// nothing written for a buffer of no size).
int StringToGbk(const CString& text, char* buffer, int bufferSize);

// Digits and at most one ".", a leading sign allowed.
BOOL IsNumberText(const CString& text);
// kind 0: the text's length, 1: its value as a float, 2: its value as an int;
// TRUE when minimum <= that number <= maximum.
BOOL IsTextInRange(const CString& text, float maximum, float minimum, int kind);
// First and last character; with a non-zero mode, digits 1..8 become A..H and
// anything else is upper-cased. "" for an empty text.
CString FirstLastCharCode(const CString& text, int mode);

CString ByteToHexText(BYTE value);
void KeepHexDigits(CString& text);
// An invalid high digit counts 0; an invalid low digit adds nothing.
BYTE HexPairToByte(TCHAR high, TCHAR low);
// Hex digits only, in pairs; a last unpaired digit is dropped.
std::vector<BYTE> HexTextToBytes(const CString& text);
// An 8-bit hexadecimal text as a number. A text with a letter G..Z or g..z is
// refused with a message box and gives -1; any other non-hex character gives 0.
int HexTextToInt(const char* text);
