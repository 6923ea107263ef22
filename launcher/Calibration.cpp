#include "launcher/Calibration.h"

#include "platform/base/COleDateTime.h"
#include "platform/base/SystemTime.h"

namespace
{

// Seconds from the certificate date at 00:00:00 to `now`; FALSE when either is
// not a calendar date and time.
BOOL SecondsSinceCertificate(const SYSTEMTIME& now, int year, int month, int day, LONGLONG& seconds)
{
    COleDateTime cert;
    if (cert.SetDate(year, month, day) != 0) return FALSE;
    COleDateTime current;
    if (current.SetDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond) != 0) return FALSE;
    namespace clk = platform::clock;
    const LONGLONG dayDiff = clk::DaysFromCivil(now.wYear, now.wMonth, now.wDay) -
                             clk::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    seconds = dayDiff * 86400 + now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
    return TRUE;
}

} // namespace

BOOL CertificateElapsedDays(const SYSTEMTIME& now, int year, int month, int day, LONGLONG& days)
{
    LONGLONG seconds = 0;
    if (!SecondsSinceCertificate(now, year, month, day, seconds)) return FALSE;
    // Half a second toward the sign, then truncated toward zero (in half seconds).
    const LONGLONG halves = 2 * seconds + (seconds < 0 ? -1 : 1);
    days = halves / (2 * 86400);
    return TRUE;
}

BOOL IsCalibrationDue(const SYSTEMTIME& now, int year, int month, int day, int cycle)
{
    LONGLONG seconds = 0;
    LONGLONG days = 0;
    if (!SecondsSinceCertificate(now, year, month, day, seconds) || seconds < 0) return FALSE;
    CertificateElapsedDays(now, year, month, day, days);
    return days >= (static_cast<LONGLONG>(cycle) + 1) * 183 ? TRUE : FALSE;
}
