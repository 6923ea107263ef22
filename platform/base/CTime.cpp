#include "platform/base/CTime.h"

#include <cstdio>

#include "platform/base/Exceptions.h"

namespace
{

constexpr const char16_t* kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                     u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                       u"July",    u"August",   u"September", u"October", u"November", u"December"};

void Number(std::u16string& out, long long value, int digits)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", digits, value);
    for (const char* p = buf; *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
}

void Abbrev(std::u16string& out, const char16_t* name)
{
    out.append(name, 3);
}

// Week of the year with weeks starting on `firstDay` (0 Sunday, 1 Monday); days
// before the first such day are in week 0.
int WeekNumber(const std::tm& tm, int firstDay)
{
    int wday = (tm.tm_wday - firstDay + 7) % 7;
    return (tm.tm_yday + 7 - wday) / 7;
}

void Expand(std::u16string& out, const std::tm& tm, std::u16string_view format);

bool Conversion(std::u16string& out, const std::tm& tm, char16_t c)
{
    int wday = (tm.tm_wday % 7 + 7) % 7;
    int mon = (tm.tm_mon % 12 + 12) % 12;
    switch (c) {
    case u'a':
        Abbrev(out, kDays[wday]);
        break;
    case u'A':
        out += kDays[wday];
        break;
    case u'b':
        Abbrev(out, kMonths[mon]);
        break;
    case u'B':
        out += kMonths[mon];
        break;
    case u'c':
        Expand(out, tm, u"%m/%d/%y %H:%M:%S");
        break;
    case u'd':
        Number(out, tm.tm_mday, 2);
        break;
    case u'H':
        Number(out, tm.tm_hour, 2);
        break;
    case u'I':
        Number(out, tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, 2);
        break;
    case u'j':
        Number(out, tm.tm_yday + 1, 3);
        break;
    case u'm':
        Number(out, tm.tm_mon + 1, 2);
        break;
    case u'M':
        Number(out, tm.tm_min, 2);
        break;
    case u'p':
        out += tm.tm_hour < 12 ? u"AM" : u"PM";
        break;
    case u'S':
        Number(out, tm.tm_sec, 2);
        break;
    case u'U':
        Number(out, WeekNumber(tm, 0), 2);
        break;
    case u'w':
        Number(out, wday, 1);
        break;
    case u'W':
        Number(out, WeekNumber(tm, 1), 2);
        break;
    case u'x':
        Expand(out, tm, u"%m/%d/%y");
        break;
    case u'X':
        Expand(out, tm, u"%H:%M:%S");
        break;
    case u'y':
        Number(out, (tm.tm_year + 1900) % 100, 2);
        break;
    case u'Y':
        Number(out, tm.tm_year + 1900LL, 1);
        break;
    case u'z': {
        long off = tm.tm_gmtoff;
        out.push_back(off < 0 ? u'-' : u'+');
        if (off < 0) off = -off;
        Number(out, off / 3600 * 100 + off / 60 % 60, 4);
        break;
    }
    case u'Z':
        for (const char* p = tm.tm_zone ? tm.tm_zone : ""; *p; ++p)
            out.push_back(static_cast<char16_t>(*p));
        break;
    case u'%':
        out.push_back(u'%');
        break;
    default:
        return false;
    }
    return true;
}

void Expand(std::u16string& out, const std::tm& tm, std::u16string_view format)
{
    for (std::size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c != u'%' || i + 1 == format.size()) {
            out.push_back(c);
            continue;
        }
        char16_t conv = format[++i];
        if (!Conversion(out, tm, conv)) {
            out.push_back(u'%');
            out.push_back(conv);
        }
    }
}

} // namespace

namespace platform
{

CString FormatTm(const std::tm& tm, LPCTSTR format)
{
    std::u16string out;
    if (format) Expand(out, tm, format);
    return CString(std::move(out));
}

} // namespace platform

CTimeSpan::CTimeSpan(LONG days, int hours, int minutes, int seconds)
    : m_span(static_cast<__time64_t>(days) * 86400 + static_cast<__time64_t>(hours) * 3600 +
             static_cast<__time64_t>(minutes) * 60 + seconds)
{
}

CTime CTime::GetCurrentTime()
{
    return CTime(_time64(nullptr));
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int nDST)
{
    if (year < 1900 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        AfxThrowInvalidArgException();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
    std::int64_t t = 0;
    if (!platform::clock::MakeLocal(tm, t)) AfxThrowInvalidArgException();
    m_time = t;
}

CTime::CTime(const SYSTEMTIME& time, int nDST)
{
    if (time.wYear < 1900) {
        m_time = 0;
        return;
    }
    *this = CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, nDST);
}

CTime::CTime(const FILETIME& time, int nDST)
{
    FILETIME local{};
    SYSTEMTIME st{};
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st)) AfxThrowInvalidArgException();
    *this = CTime(st, nDST);
}

std::tm CTime::Local() const
{
    std::tm tm{};
    if (!platform::clock::LocalTm(m_time, tm)) AfxThrowInvalidArgException();
    return tm;
}

std::tm* CTime::GetLocalTm(std::tm* out) const
{
    if (!out || !platform::clock::LocalTm(m_time, *out)) return nullptr;
    return out;
}

std::tm* CTime::GetGmtTm(std::tm* out) const
{
    if (!out || !platform::clock::UtcTm(m_time, *out)) return nullptr;
    return out;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& time) const
{
    std::tm tm{};
    if (!platform::clock::LocalTm(m_time, tm) || tm.tm_year + 1900 > 30827 || tm.tm_year + 1900 < 1601) return false;
    time.wYear = static_cast<WORD>(tm.tm_year + 1900);
    time.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    time.wDay = static_cast<WORD>(tm.tm_mday);
    time.wHour = static_cast<WORD>(tm.tm_hour);
    time.wMinute = static_cast<WORD>(tm.tm_min);
    time.wSecond = static_cast<WORD>(tm.tm_sec);
    time.wMilliseconds = 0;
    return true;
}

CString CTime::Format(LPCTSTR format) const
{
    return platform::FormatTm(Local(), format);
}

CString CTime::FormatGmt(LPCTSTR format) const
{
    std::tm tm{};
    if (!platform::clock::UtcTm(m_time, tm)) AfxThrowInvalidArgException();
    return platform::FormatTm(tm, format);
}
