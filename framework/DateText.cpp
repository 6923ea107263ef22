#include "framework/DateText.h"

#include <cstring>

#include "framework/TextNumbers.h"
#include "platform/base/SystemTime.h"

namespace
{

bool IsLeap(int year)
{
    // The device's rule: every fourth year.
    return year % 4 == 0;
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 2:
        return IsLeap(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

// Bytes [from, from + count) of the field's text, or "" past its end.
CString FieldPart(const char* field, std::size_t length, std::size_t from, std::size_t count)
{
    if (from >= length) return CString();
    std::size_t n = std::min(count, length - from);
    std::string part(field + from, n);
    // The parts are digits; anything else ends the number as atoi would.
    return CString(std::u16string(part.begin(), part.end()));
}

std::size_t FieldLength(const char* field, std::size_t width)
{
    if (!field) return 0;
    const void* nul = std::memchr(field, 0, width);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
}

void FieldDate(const char* field, std::size_t width, int& year, int& month, int& day)
{
    std::size_t length = FieldLength(field, width);
    year = TextToInt(FieldPart(field, length, 0, 4));
    month = TextToInt(FieldPart(field, length, 6, 2));
    day = TextToInt(FieldPart(field, length, 10, 2));
}

CString ChineseDate(int year, int month, int day)
{
    CString text;
    text.Format(u"%04d年%02d月%02d日", year, month, day);
    return text;
}

} // namespace

CString GetLocalTimeText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString text;
    text.Format(u"%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    return text;
}

void SplitChineseDate(const CString& text, int& year, int& month, int& day)
{
    int fields[3] = {0, 0, 0};
    const TCHAR* markers[3] = {u"年", u"月", u"日"};
    int start = 0;
    for (int i = 0; i < 3; ++i) {
        int at = text.Find(markers[i], start);
        if (at < 0) continue;
        fields[i] = TextToInt(text.Mid(start, at - start));
        start = at + 1;
    }
    year = fields[0];
    month = fields[1];
    day = fields[2];
}

void AdjustDateText(CString& text, int mode)
{
    int year = 0, month = 0, day = 0;
    if (mode > 0) SplitChineseDate(text, year, month, day);
    SYSTEMTIME today{};
    GetLocalTime(&today);
    if (mode == 0) {
        year = today.wYear;
        month = today.wMonth;
        day = today.wDay;
    } else if (mode == 1) {
        if (--day < 1) {
            if (--month < 1) {
                --year;
                month = 12;
            }
            // Kept as the device does it: February ends on the 28th here.
            day = month == 2 ? 28 : DaysInMonth(year, month);
        }
    } else if (mode == 2) {
        if (--month < 1) {
            --year;
            month = 12;
        }
        if (month == 2 && day > 28) day = 28;
        if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30) day = 30;
    }
    if (year < 1900 || year > 2500) year = today.wYear;
    if (month < 1 || month > 12) month = today.wMonth;
    if (day < 1 || day > 31) day = today.wDay;
    text = ChineseDate(year, month, day);
}

BOOL IsValidDateText(const char* field, std::size_t width)
{
    if (FieldLength(field, width) < 12) return FALSE;
    int year = 0, month = 0, day = 0;
    FieldDate(field, width, year, month, day);
    if (year < 2000 || year > 2099) return FALSE;
    if (month < 1 || month > 12) return FALSE;
    return (day >= 1 && day <= DaysInMonth(year, month)) ? TRUE : FALSE;
}

CString DateTextToDigits(const char* field, std::size_t width)
{
    int year = 0, month = 0, day = 0;
    FieldDate(field, width, year, month, day);
    CString text;
    text.Format(u"%04d%02d%02d", year, month, day);
    return text;
}

CTime DateTextToTime(const char* field, std::size_t width)
{
    int year = 0, month = 0, day = 0;
    FieldDate(field, width, year, month, day);
    if (year < 1900 || year > 3000 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return CTime(0);
    return CTime(year, month, day, 0, 0, 0, -1);
}

CString DateTextToChinese(const CString& text, int mode)
{
    int year = 0, month = 0, day = 0;
    if (mode == 0) {
        int first = text.Find(u'.');
        int second = first >= 0 ? text.Find(u'.', first + 1) : -1;
        year = TextToInt(first >= 0 ? text.Left(first) : text);
        if (first >= 0) month = TextToInt(second >= 0 ? text.Mid(first + 1, second - first - 1) : text.Mid(first + 1));
        if (second >= 0) day = TextToInt(text.Mid(second + 1));
    } else {
        year = TextToInt(text.Left(4));
        month = TextToInt(text.Mid(std::min(4, text.GetLength()), 2));
        day = TextToInt(text.Mid(std::min(6, text.GetLength()), 2));
    }
    return ChineseDate(year, month, day);
}

CString ChineseDateToText(const CString& text, TCHAR separator)
{
    int year = 0, month = 0, day = 0;
    SplitChineseDate(text, year, month, day);
    CString result;
    result.Format(u"%04d%c%02d%c%02d", year, separator, month, separator, day);
    return result;
}

COleDateTime& ChineseDateToOleDate(const CString& text, COleDateTime& date)
{
    int year = 0, month = 0, day = 0;
    SplitChineseDate(text, year, month, day);
    date.SetDateTime(year, month, day, 0, 0, 0);
    return date;
}
