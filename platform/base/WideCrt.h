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

// The TCHAR names: TCHAR is the wide character.
inline int _ttoi(const TCHAR* t) { return _wtoi(t); }
inline LONG _ttol(const TCHAR* t) { return _wtol(t); }
inline double _ttof(const TCHAR* t) { return _wtof(t); }
inline double _tstof(const TCHAR* t) { return _wtof(t); }
inline LONG _tcstol(const TCHAR* t, TCHAR** end, int base) { return wcstol(t, end, base); }
inline ULONG _tcstoul(const TCHAR* t, TCHAR** end, int base) { return wcstoul(t, end, base); }
inline double _tcstod(const TCHAR* t, TCHAR** end) { return wcstod(t, end); }
inline std::size_t _tcslen(const TCHAR* s) { return wcslen(s); }
inline TCHAR* _tcscpy(TCHAR* d, const TCHAR* s) { return wcscpy(d, s); }
inline TCHAR* _tcsncpy(TCHAR* d, const TCHAR* s, std::size_t n) { return wcsncpy(d, s, n); }
inline TCHAR* _tcscat(TCHAR* d, const TCHAR* s) { return wcscat(d, s); }
inline int _tcscmp(const TCHAR* a, const TCHAR* b) { return wcscmp(a, b); }
inline int _tcsncmp(const TCHAR* a, const TCHAR* b, std::size_t n) { return wcsncmp(a, b, n); }
inline int _tcsicmp(const TCHAR* a, const TCHAR* b) { return _wcsicmp(a, b); }
inline int _tcsnicmp(const TCHAR* a, const TCHAR* b, std::size_t n) { return _wcsnicmp(a, b, n); }
inline const TCHAR* _tcschr(const TCHAR* s, TCHAR c) { return wcschr(s, c); }
inline TCHAR* _tcschr(TCHAR* s, TCHAR c) { return wcschr(s, c); }
inline const TCHAR* _tcsrchr(const TCHAR* s, TCHAR c) { return wcsrchr(s, c); }
inline TCHAR* _tcsrchr(TCHAR* s, TCHAR c) { return wcsrchr(s, c); }
inline const TCHAR* _tcsstr(const TCHAR* s, const TCHAR* sub) { return wcsstr(s, sub); }
inline TCHAR* _tcsstr(TCHAR* s, const TCHAR* sub) { return wcsstr(s, sub); }
