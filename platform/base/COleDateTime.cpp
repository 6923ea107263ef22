#include "platform/base/COleDateTime.h"

#include <cmath>

#include "platform/base/SystemTime.h"

namespace
{

using platform::clock::CivilFromDays;
using platform::clock::DaysFromCivil;
using platform::clock::DaysInMonth;

const std::int64_t kDay0 = DaysFromCivil(1899, 12, 30); // day 0 of a DATE, as days since 1970

bool ValidDate(int year, int month, int day)
{
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, static_cast<unsigned>(month));
}

bool ValidTime(int hour, int minute, int second)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

// Before day 0 the fraction still counts forwards from midnight: -1.25 is
// 1899-12-29 06:00, so the sign applies to the day part only.
DATE Encode(int year, int month, int day, int hour, int minute, int second)
{
    double days =
        static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDay0);
    double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace

COleDateTime COleDateTime::GetCurrentTime()
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return COleDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

int COleDateTime::SetDate(int year, int month, int day)
{
    return SetDateTime(year, month, day, 0, 0, 0);
}

int COleDateTime::SetTime(int hour, int minute, int second)
{
    // A time alone lies on day 0.
    return SetDateTime(1899, 12, 30, hour, minute, second);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (!ValidDate(year, month, day) || !ValidTime(hour, minute, second)) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    m_dt = Encode(year, month, day, hour, minute, second);
    m_status = valid;
    return 0;
}

bool COleDateTime::Split(Fields& f) const
{
    if (m_status != valid || !std::isfinite(m_dt) || std::fabs(m_dt) > 3e6) return false;
    double whole = std::trunc(m_dt);
    // Round to the second so 0.999999 of a day does not show as 23:59:59.
    auto seconds = static_cast<long long>(std::llround(std::fabs(m_dt - whole) * 86400.0));
    auto days = static_cast<std::int64_t>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += m_dt >= 0 ? 1 : -1;
    }
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(days + kDay0, year, month, day);
    f.year = static_cast<int>(year);
    f.month = static_cast<int>(month);
    f.day = static_cast<int>(day);
    f.hour = static_cast<int>(seconds / 3600);
    f.minute = static_cast<int>(seconds / 60 % 60);
    f.second = static_cast<int>(seconds % 60);
    f.dayOfWeek = static_cast<int>(((days + kDay0) % 7 + 7 + 4) % 7) + 1;
    return true;
}

int COleDateTime::GetYear() const
{
    Fields f{};
    return Split(f) ? f.year : error;
}

int COleDateTime::GetMonth() const
{
    Fields f{};
    return Split(f) ? f.month : error;
}

int COleDateTime::GetDay() const
{
    Fields f{};
    return Split(f) ? f.day : error;
}

int COleDateTime::GetHour() const
{
    Fields f{};
    return Split(f) ? f.hour : error;
}

int COleDateTime::GetMinute() const
{
    Fields f{};
    return Split(f) ? f.minute : error;
}

int COleDateTime::GetSecond() const
{
    Fields f{};
    return Split(f) ? f.second : error;
}

int COleDateTime::GetDayOfWeek() const
{
    Fields f{};
    return Split(f) ? f.dayOfWeek : error;
}
