// The wide CRT of the device for 16-bit text (TCHAR = char16_t). These are
// overloads on char16_t, so they never clash with the C library's wchar_t
// functions of the same names (wchar_t is 32-bit here).
//
// Number parsing (_wtoi, _wtol, _wtof, wcstol, wcstoul, wcstod and the _t forms):
// leading blanks (space, tab, CR, LF, VT, FF) are skipped, then an optional sign,
// then ASCII digits; parsing stops at the first other character, 0 when nothing
// converts, and integers saturate at the 32-bit limits on overflow (errno ERANGE).
// Numbers are read in the C locale: '.' is the decimal point whatever the locale.
// wcstod reads [sign] digits [. digits] [e|E [sign] digits] as the device did: no
// "inf", "nan" or hexadecimal forms.
//
// A NULL text gives 0 (or the empty result); the copy functions do not check the
// destination's size, as on the device: prefer CString.
#pragma once

#include <cstddef>
// Before our overloads, so that the standard library's `using ::wcstol` and the
// like only see the C library's wchar_t functions.
#include <cwchar>
#include <string>

#include "platform/base/Win32Types.h"

int _wtoi(const char16_t* text);
LONG _wtol(const char16_t* text);
double _wtof(const char16_t* text);
// base 0 reads a "0x" prefix as hexadecimal and a leading 0 as octal; 2..36 otherwise.
LONG wcstol(const char16_t* text, char16_t** end, int base);
ULONG wcstoul(const char16_t* text, char16_t** end, int base);
double wcstod(const char16_t* text, char16_t** end);

std::size_t wcslen(const char16_t* s);
char16_t* wcscpy(char16_t* dst, const char16_t* src);
// Copies at most n units and pads with NULs up to n; no NUL when src has n or more.
char16_t* wcsncpy(char16_t* dst, const char16_t* src, std::size_t n);
char16_t* wcscat(char16_t* dst, const char16_t* src);
char16_t* wcsncat(char16_t* dst, const char16_t* src, std::size_t n);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, std::size_t n);
// Case-insensitive for ASCII letters, as the C locale has it.
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t n);
const char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcschr(char16_t* s, char16_t c);
const char16_t* wcsrchr(const char16_t* s, char16_t c);
char16_t* wcsrchr(char16_t* s, char16_t c);
const char16_t* wcsstr(const char16_t* s, const char16_t* sub);
char16_t* wcsstr(char16_t* s, const char16_t* sub);

// The TCHAR names: TCHAR is the wide character, so they are the wide functions.
#define _ttoi _wtoi
#define _ttol _wtol
#define _ttof _wtof
#define _tstof _wtof
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstod wcstod
#define _tcslen wcslen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
