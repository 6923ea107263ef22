// The calibration reminder's day arithmetic: whole days rounded by half a second
// toward zero, the threshold (cycle + 1) x 183, invalid and future dates, and
// dates beyond 2038.
#include "launcher/Calibration.h"

#include <gtest/gtest.h>

namespace
{

SYSTEMTIME At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

struct Cert {
    int year, month, day;
};

} // namespace

TEST(Calibration, ElapsedDaysCountWholeDaysTowardZero)
{
    const struct {
        SYSTEMTIME now;
        Cert cert;
        LONGLONG days;
    } cases[] = {
        {At(2017, 12, 31), {2017, 1, 1}, 364},
        {At(2018, 1, 2), {2017, 1, 1}, 366},
        {At(2017, 1, 1, 23, 59, 59), {2017, 1, 1}, 0},
        {At(2017, 1, 2), {2017, 1, 1}, 1},
        {At(2016, 12, 31, 23, 59, 59), {2017, 1, 1}, 0}, // one second before: toward zero
        {At(2016, 12, 31), {2017, 1, 1}, -1},
        {At(2041, 3, 1), {2040, 2, 29}, 366}, // past 2038, a leap day
        {At(2100, 3, 1), {2039, 1, 19}, 22321},
    };
    for (const auto& c : cases) {
        LONGLONG days = 0;
        ASSERT_TRUE(CertificateElapsedDays(c.now, c.cert.year, c.cert.month, c.cert.day, days));
        EXPECT_EQ(days, c.days) << c.now.wYear << "-" << c.now.wMonth << "-" << c.now.wDay;
    }
}

TEST(Calibration, ReminderIsDueFromTheCyclesLastDay)
{
    const struct {
        SYSTEMTIME now;
        Cert cert;
        int cycle;
        bool due;
    } cases[] = {
        {At(2017, 12, 31), {2017, 1, 1}, 1, false},              // day 364
        {At(2018, 1, 1, 23, 59, 59), {2017, 1, 1}, 1, false},    // day 365
        {At(2018, 1, 2), {2017, 1, 1}, 1, true},                 // day 366 = 2 x 183
        {At(2018, 7, 3), {2017, 1, 1}, 2, false},                // day 548
        {At(2018, 7, 4), {2017, 1, 1}, 2, true},                 // day 549
        {At(2016, 1, 1), {2017, 1, 1}, 1, false},                // certificate in the future
        {At(2016, 12, 31, 23, 59, 59), {2017, 1, 1}, -1, false}, // before it, even with a zero threshold
        {At(2017, 1, 1), {2017, 1, 1}, -1, true},                // threshold 0 on the day itself
        {At(2020, 1, 1), {2017, 13, 1}, 1, false},               // month 13
        {At(2020, 1, 1), {2017, 2, 30}, 1, false},               // no such day
        {At(2020, 1, 1), {0, 1, 1}, 1, false},
        {At(2041, 3, 1), {2040, 2, 29}, 1, true}, // 64-bit dates after 2038
        {At(2041, 2, 28), {2040, 2, 29}, 1, false},
        {At(2020, 1, 1), {2012, 8, 8}, 2147483647, false}, // no overflow of the threshold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCalibrationDue(c.now, c.cert.year, c.cert.month, c.cert.day, c.cycle) != FALSE, c.due)
            << c.now.wYear << "-" << c.now.wMonth << "-" << c.now.wDay << " cert " << c.cert.year << "-" << c.cert.month
            << "-" << c.cert.day << " cycle " << c.cycle;
    }
}
