// Date and time texts. The programs write dates as "%04d年%02d月%02d日": wide in
// the user interface, 8-bit GBK in the records' fixed-width fields, where the
// year takes bytes 0-3, the month bytes 6-7 and the day bytes 10-11.
#pragma once

#include <cstddef>

#include "platform/base/COleDateTime.h"
#include "platform/base/CString.h"
#include "platform/base/CTime.h"
#include "platform/base/Win32Types.h"

// Local time as "%04d-%02d-%02d %02d:%02d:%02d".
CString GetLocalTimeText();

// Rewrites a wide date text: mode 0 today, 1 one day back, 2 one month back
// (February always taken as 28 days there); out-of-range fields become today's.
void AdjustDateText(CString& text, int mode);

// A GBK date field of `width` bytes (read up to its first NUL or its width):
// year 2000..2099, month 1..12, day within the month. A text shorter than 12
// bytes is invalid.
BOOL IsValidDateText(const char* field, std::size_t width);
// "%04d%02d%02d" of a GBK date field (missing parts count 0).
CString DateTextToDigits(const char* field, std::size_t width);
// Midnight of that date in local time; 0 when the date is not a valid one.
CTime DateTextToTime(const char* field, std::size_t width);

// mode 0: "y.m.d"; otherwise eight digits "yyyymmdd"; gives "%04d年%02d月%02d日".
CString DateTextToChinese(const CString& text, int mode);
// A wide date of the form above with `separator` between the fields.
CString ChineseDateToText(const CString& text, TCHAR separator);
// Sets `date` to midnight of the wide date text and returns it.
COleDateTime& ChineseDateToOleDate(const CString& text, COleDateTime& date);

// Year, month and day of a wide date of the form above: each field is the text
// before its marker "年", "月", "日" (searched in that order); 0 when missing.
void SplitChineseDate(const CString& text, int& year, int& month, int& day);
