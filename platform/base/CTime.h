// CTime and CTimeSpan: calendar time as 64-bit seconds since 1970 UTC (dates after
// 2038 work), shown in the device's time zone (SystemTime.h). The current time
// comes from the virtual clock.
#pragma once

#include <ctime>

#include "platform/base/CString.h"
#include "platform/base/SystemTime.h"

class CTimeSpan
{
public:
    CTimeSpan() = default;
    CTimeSpan(__time64_t span) : m_span(span) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds);

    LONGLONG GetDays() const { return m_span / 86400; }
    LONG GetHours() const { return static_cast<LONG>(m_span / 3600 % 24); }
    LONG GetMinutes() const { return static_cast<LONG>(m_span / 60 % 60); }
    LONG GetSeconds() const { return static_cast<LONG>(m_span % 60); }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONGLONG GetTotalSeconds() const { return m_span; }
    __time64_t GetTimeSpan() const { return m_span; }

    CTimeSpan operator+(CTimeSpan s) const { return CTimeSpan(m_span + s.m_span); }
    CTimeSpan operator-(CTimeSpan s) const { return CTimeSpan(m_span - s.m_span); }
    CTimeSpan& operator+=(CTimeSpan s)
    {
        m_span += s.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan s)
    {
        m_span -= s.m_span;
        return *this;
    }
    friend bool operator==(CTimeSpan a, CTimeSpan b) { return a.m_span == b.m_span; }
    friend auto operator<=>(CTimeSpan a, CTimeSpan b) { return a.m_span <=> b.m_span; }

private:
    __time64_t m_span = 0;
};

class CTime
{
public:
    // The virtual clock's current time.
    static CTime GetCurrentTime();

    CTime() = default;
    CTime(__time64_t time) : m_time(time) {}
    // Local wall time. nDST -1 lets the zone decide, 0 means standard time, > 0
    // summer time. Fields are checked one by one (year 1900..3000, month 1..12,
    // day 1..31, hour 0..23, minute and second 0..59); a day past the month's end
    // rolls over into the next month as the device's CRT did. Out-of-range fields
    // throw CInvalidArgException*.
    CTime(int year, int month, int day, int hour, int minute, int second, int nDST = -1);
    // A year before 1900 gives the time 0; other bad fields throw CInvalidArgException*.
    CTime(const SYSTEMTIME& time, int nDST = -1);
    // Converted to local time first; a file time that cannot be converted throws
    // CInvalidArgException*.
    CTime(const FILETIME& time, int nDST = -1);

    __time64_t GetTime() const { return m_time; }
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    int GetDayOfWeek() const { return Local().tm_wday + 1; } // 1 = Sunday
    std::tm* GetLocalTm(std::tm* out) const;
    std::tm* GetGmtTm(std::tm* out) const;
    bool GetAsSystemTime(SYSTEMTIME& time) const;

    // strftime conversions in the C locale over a wide format that may hold CJK
    // text: %a %A %b %B %c %d %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %z %Z %%.
    // %c, %x and %X have the device's forms ("%m/%d/%y %H:%M:%S", "%m/%d/%y",
    // "%H:%M:%S"). Any other conversion is copied as it stands. The whole result
    // is returned, however long.
    CString Format(LPCTSTR format) const;
    CString FormatGmt(LPCTSTR format) const;

    CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan s)
    {
        m_time += s.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan s)
    {
        m_time -= s.GetTimeSpan();
        return *this;
    }
    friend bool operator==(CTime a, CTime b) { return a.m_time == b.m_time; }
    friend auto operator<=>(CTime a, CTime b) { return a.m_time <=> b.m_time; }

private:
    // Throws CInvalidArgException* when the time cannot be shown.
    std::tm Local() const;

    __time64_t m_time = 0;
};

namespace platform
{
// strftime over a wide format with the rules of CTime::Format.
CString FormatTm(const std::tm& tm, LPCTSTR format);
} // namespace platform
