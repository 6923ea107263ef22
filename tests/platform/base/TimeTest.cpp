#include <gtest/gtest.h>

#include <functional>

#include "platform/base/COleDateTime.h"
#include "platform/base/CTime.h"
#include "platform/base/Exceptions.h"
#include "platform/base/LastError.h"
#include "platform/base/SystemTime.h"
#include "platform/base/WideCrt.h"
#include "tests/support/TempImage.h"

namespace
{

// Central European time: summer time from the last Sunday of March to the last
// Sunday of October. A POSIX rule, so no zone database is needed.
const char* const kCet = "CET-1CEST,M3.5.0,M10.5.0/3";

bool RaisesInvalidArg(const std::function<void()>& f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

FILETIME Ft(std::uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

std::uint64_t Ticks(const FILETIME& f)
{
    return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

} // namespace

TEST(CTime, DatesAfter2038)
{
    r8test::TempImage image;
    image.SetBench("clock", "timezone", "UTC0");
    CTime t(2040, 2, 29, 23, 59, 58);
    EXPECT_EQ(t.GetTime(), 2214172798LL);
    EXPECT_EQ(t.GetYear(), 2040);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetDayOfWeek(), 4); // a Wednesday
    CTime later = t + CTimeSpan(0, 0, 0, 2);
    EXPECT_EQ(later.Format(u"%Y-%m-%d %H:%M:%S"), u"2040-03-01 00:00:00");
    CTimeSpan span = later - CTime(2038, 1, 19, 3, 14, 8);
    EXPECT_EQ(span.GetDays(), 771);
    EXPECT_EQ(span.GetHours(), 20);
    EXPECT_EQ(span.GetTotalSeconds(), 2214172800LL - 2147483648LL);
}

TEST(CTime, SummerTimeDecidedByTheZone)
{
    r8test::TempImage image;
    image.SetBench("clock", "timezone", kCet);
    const struct {
        int month, nDST;
        long long utc; // 2024-mm-01 12:00 local
        int shownHour;
    } cases[] = {
        {1, -1, 1704106800, 12}, // winter: UTC+1
        {7, -1, 1719828000, 12}, // summer: UTC+2
        {7, 0, 1719831600, 13},  // summer date taken as standard time, shown in summer time
    };
    for (const auto& c : cases) {
        CTime t(2024, c.month, 1, 12, 0, 0, c.nDST);
        EXPECT_EQ(t.GetTime(), c.utc) << c.month << " " << c.nDST;
        EXPECT_EQ(t.GetHour(), c.shownHour);
    }
    EXPECT_EQ(CTime(2024, 7, 1, 12, 0, 0).Format(u"%H %Z %z"), u"12 CEST +0200");
}

TEST(CTime, FormatWideTextRoundTrip)
{
    r8test::TempImage image;
    image.SetBench("clock", "timezone", "CST-8");
    CTime t(2003, 1, 9, 7, 5, 3);
    CString date = t.Format(u"%Y年%m月%d日");
    EXPECT_EQ(date, u"2003年01月09日");
    CTime back(_wtoi(date.Left(4)), _wtoi(date.Mid(5, 2)), _wtoi(date.Mid(8, 2)), 0, 0, 0);
    EXPECT_EQ(back.Format(u"%Y%m%d"), u"20030109");
    // The log line format with text appended that holds '%' of its own.
    EXPECT_EQ(t.Format(u"[%m/%d   %H:%M:%S] 100% %q done%"), u"[01/09   07:05:03] 100% %q done%");
    EXPECT_EQ(t.Format(u"%a %A %b %B %p %y %j %%"), u"Thu Thursday Jan January AM 03 009 %");
    EXPECT_EQ(t.Format(u"%c|%x|%X"), u"01/09/03 07:05:03|01/09/03|07:05:03");
    CString longFormat;
    for (int i = 0; i < 100; ++i)
        longFormat += u"%Y";
    EXPECT_EQ(t.Format(longFormat).GetLength(), 400); // never cut
}

TEST(CTime, InvalidDatesThrow)
{
    r8test::TempImage image;
    const struct {
        int y, mo, d, h, mi, s;
    } bad[] = {
        {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {1899, 12, 31, 0, 0, 0},
        {2024, 1, 32, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0},
        {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, -1}, {3001, 1, 1, 0, 0, 0},
    };
    for (const auto& c : bad)
        EXPECT_TRUE(RaisesInvalidArg([&] { CTime(c.y, c.mo, c.d, c.h, c.mi, c.s); }))
            << c.y << "-" << c.mo << "-" << c.d;
    // A day past the month's end rolls over, as on the device.
    EXPECT_EQ(CTime(2023, 2, 30, 0, 0, 0).Format(u"%m-%d"), u"03-02");
    // A file time that cannot be converted throws; one before 1900 gives time 0.
    EXPECT_TRUE(RaisesInvalidArg([] { CTime(Ft(0x8000000000000000ull)); }));
    SYSTEMTIME old{1800, 1, 0, 1, 0, 0, 0, 0};
    FILETIME oldFile{};
    ASSERT_TRUE(SystemTimeToFileTime(&old, &oldFile));
    EXPECT_EQ(CTime(oldFile).GetTime(), 0);
}

TEST(SystemTime, FileTimeConversions)
{
    const struct {
        std::uint64_t ticks;
        SYSTEMTIME st;
    } cases[] = {
        {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {125911584000000000ull + 5 * 10000000ull + 7890000ull, {2000, 1, 6, 1, 0, 0, 5, 789}},
        {0ull, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {138272832000000000ull, {2039, 3, 5, 4, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SYSTEMTIME st{};
        FILETIME ft = Ft(c.ticks);
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.st.wYear);
        EXPECT_EQ(st.wMonth, c.st.wMonth);
        EXPECT_EQ(st.wDay, c.st.wDay);
        EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek) << st.wYear;
        EXPECT_EQ(st.wSecond, c.st.wSecond);
        EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        EXPECT_EQ(Ticks(back), c.ticks - c.ticks % 10000);
    }
    const SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0},
                              {2024, 13, 0, 1, 0, 0, 0, 0},
                              {2024, 1, 0, 1, 24, 0, 0, 0},
                              {1600, 1, 0, 1, 0, 0, 0, 0},
                              {2024, 1, 0, 1, 0, 0, 0, 1000}};
    for (const auto& st : bad) {
        FILETIME ft{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(SystemTime, LocalFileTimeUsesTheOffsetOfThatInstant)
{
    r8test::TempImage image;
    image.SetBench("clock", "timezone", kCet);
    const std::uint64_t hour = 36000000000ull;
    const std::uint64_t winter = (1704106800ull + 11644473600ull) * 10000000ull; // 2024-01-01 11:00 UTC
    const std::uint64_t summer = (1719828000ull + 11644473600ull) * 10000000ull; // 2024-07-01 10:00 UTC
    for (auto [utc, offset] : {std::pair{winter, hour}, std::pair{summer, 2 * hour}}) {
        FILETIME in = Ft(utc), local{}, back{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&in, &local));
        EXPECT_EQ(Ticks(local), utc + offset);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(Ticks(back), utc);
        EXPECT_EQ(CTime(in).GetHour(), 12);
    }
}

TEST(SystemTime, ClockReadersAgree)
{
    r8test::TempImage image;
    image.SetBench("clock", "timezone", "CST-8");
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    __time64_t now = _time64(nullptr);
    FILETIME lf{}, uf{};
    ASSERT_TRUE(SystemTimeToFileTime(&local, &lf));
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &uf));
    auto diff = static_cast<long long>(Ticks(lf) - Ticks(uf)) / 10000000;
    EXPECT_NEAR(diff, 8 * 3600, 2);
    EXPECT_NEAR(static_cast<double>(CTime::GetCurrentTime().GetTime()), static_cast<double>(now), 2);
    std::int64_t s;
    std::uint32_t ns;
    platform::clock::FileTimeToUnix(uf, s, ns);
    EXPECT_NEAR(static_cast<double>(s), static_cast<double>(now), 2);
    COleDateTime ole = COleDateTime::GetCurrentTime();
    EXPECT_EQ(ole.GetYear(), local.wYear);
}

TEST(COleDateTime, SetDateChecksTheCalendar)
{
    const struct {
        int y, m, d;
        int result;
    } cases[] = {
        {2024, 2, 29, 0}, {2023, 2, 29, 1},  {2024, 13, 1, 1},  {2024, 4, 31, 1},
        {99, 1, 1, 1},    {9999, 12, 31, 0}, {1899, 12, 29, 0}, {2000, 0, 1, 1},
    };
    for (const auto& c : cases) {
        COleDateTime t;
        EXPECT_EQ(t.SetDate(c.y, c.m, c.d), c.result) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(t.GetStatus(), c.result ? COleDateTime::invalid : COleDateTime::valid);
        if (c.result == 0) {
            EXPECT_EQ(t.GetYear(), c.y);
            EXPECT_EQ(t.GetMonth(), c.m);
            EXPECT_EQ(t.GetDay(), c.d);
        } else {
            EXPECT_EQ(t.GetYear(), -1);
        }
    }
    COleDateTime t(1899, 12, 29, 6, 0, 0); // before day 0 the time still counts forwards
    EXPECT_DOUBLE_EQ(static_cast<DATE>(t), -1.25);
    EXPECT_EQ(t.GetHour(), 6);
    EXPECT_EQ(COleDateTime(2024, 7, 1, 0, 0, 0).GetDayOfWeek(), 2); // a Monday
}
