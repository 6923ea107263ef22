// Wall-clock time on the virtual clock (VirtualClock.h): SYSTEMTIME, FILETIME and
// their conversions, the CRT's 64-bit time, and the device's time zone.
//
// The time zone is bench.ini [clock] timezone, a TZ value ("CST-8",
// "Asia/Shanghai", "CET-1CEST,M3.5.0,M10.5.0/3"); without it, the host's. The zone
// belongs to the whole simulated device, so it is applied to the process (TZ) when
// the setting changes, and every local-time conversion of the layer goes through
// the functions below, which serialise against that change.
//
// The CRT time(): glibc's ::time cannot be replaced without also changing it for
// Qt and the C library itself, so system code asks for the device's time with
// _time64(NULL) (64-bit, seconds since 1970 UTC, on the virtual clock), as the
// device's CRT offered it. ::time stays the host's.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/base/Win32Types.h"

using __time64_t = std::int64_t;

__time64_t _time64(__time64_t* result);

void GetLocalTime(LPSYSTEMTIME time);
// Async-signal-safe local time for a crash report: the virtual clock's time with
// the zone's offset as the last local-time conversion of the process found it
// (a summer-time change since then is not seen).
void GetLocalTimeSignalSafe(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

// FILETIME: 100 ns units since 1601-01-01 00:00 UTC. Values with the top bit set
// and SYSTEMTIME fields out of range fail with ERROR_INVALID_PARAMETER.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// Local file times use the zone's offset at the instant converted (summer time
// included), not today's offset.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

namespace platform::clock
{

// Broken-down local time in the device's zone; false when out of range.
bool LocalTm(std::int64_t unixSeconds, std::tm& out);
bool UtcTm(std::int64_t unixSeconds, std::tm& out);
// mktime in the device's zone: normalises the fields, tm_isdst -1 lets the zone
// decide. false when the result cannot be represented.
bool MakeLocal(std::tm& tm, std::int64_t& unixSeconds);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);
int DaysInMonth(std::int64_t year, unsigned month);

// Host file times (struct stat) to FILETIME and back, for the file layer.
FILETIME FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);
// Seconds since 1970 (floor) and the remaining nanoseconds.
void FileTimeToUnix(const FILETIME& fileTime, std::int64_t& seconds, std::uint32_t& nanoseconds);

} // namespace platform::clock
