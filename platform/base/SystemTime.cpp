#include "platform/base/SystemTime.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"

// The device's clock runs past January 2038: a 32-bit build must ask for 64-bit
// times (the top CMakeLists.txt does), or every local-time conversion of a
// later date fails.
static_assert(sizeof(std::time_t) == 8, "build with _TIME_BITS=64");

namespace platform::clock
{
namespace
{

constexpr std::int64_t kUnixEpochInFileTimeSeconds = 11644473600; // 1601-01-01 .. 1970-01-01
constexpr std::int64_t kTicksPerSecond = 10000000;                // FILETIME ticks are 100 ns

struct Zone {
    std::mutex lock;
    std::uint64_t generation = ~0ull;
    std::string applied; // the bench value in force; "" = the host's zone
    bool hostSaved = false;
    std::optional<std::string> hostTz;
};

Zone& TheZone()
{
    static Zone* z = new Zone;
    return *z;
}

// Caller holds the zone lock.
void FollowBench(Zone& z)
{
    std::uint64_t gen = bench::Generation();
    std::string wanted = bench::Get("clock", "timezone");
    if (gen == z.generation && wanted == z.applied) return;
    z.generation = gen;
    if (wanted == z.applied) return;
    if (!z.hostSaved) {
        const char* host = std::getenv("TZ");
        if (host) z.hostTz = host;
        z.hostSaved = true;
    }
    if (!wanted.empty()) {
        setenv("TZ", wanted.c_str(), 1);
    } else if (z.hostTz) {
        setenv("TZ", z.hostTz->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    z.applied = wanted;
}

} // namespace

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

int DaysInMonth(std::int64_t year, unsigned month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The zone's offset found by the latest conversion, for the signal-safe clock.
std::atomic<long> g_lastOffset{0};

bool LocalTm(std::int64_t unixSeconds, std::tm& out)
{
    auto& z = TheZone();
    std::lock_guard<std::mutex> guard(z.lock);
    FollowBench(z);
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    if (!localtime_r(&t, &out)) return false;
    g_lastOffset.store(out.tm_gmtoff, std::memory_order_relaxed);
    return true;
}

bool UtcTm(std::int64_t unixSeconds, std::tm& out)
{
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    return gmtime_r(&t, &out) != nullptr;
}

bool MakeLocal(std::tm& tm, std::int64_t& unixSeconds)
{
    auto& z = TheZone();
    std::lock_guard<std::mutex> guard(z.lock);
    FollowBench(z);
    std::tm copy = tm;
    // mktime's error value is also a real second (1969-12-31 23:59:59 UTC); it is
    // an error only when the fields did not come back filled in.
    copy.tm_wday = -1;
    std::time_t t = std::mktime(&copy);
    if (t == static_cast<std::time_t>(-1) && copy.tm_wday == -1) return false;
    tm = copy;
    unixSeconds = static_cast<std::int64_t>(t);
    return true;
}

FILETIME FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds)
{
    std::uint64_t ticks =
        static_cast<std::uint64_t>((seconds + kUnixEpochInFileTimeSeconds) * kTicksPerSecond) + nanoseconds / 100;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

void FileTimeToUnix(const FILETIME& fileTime, std::int64_t& seconds, std::uint32_t& nanoseconds)
{
    std::uint64_t ticks = (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond) - kUnixEpochInFileTimeSeconds;
    nanoseconds = static_cast<std::uint32_t>(ticks % kTicksPerSecond) * 100;
}

} // namespace platform::clock

namespace
{

using namespace platform::clock;

std::uint64_t Ticks(const FILETIME& f)
{
    return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

FILETIME FromTicks(std::uint64_t t)
{
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

constexpr std::uint64_t kMaxTicks = 0x7FFFFFFFFFFFFFFFull;
constexpr std::int64_t kEpochSeconds = 11644473600;

void FillSystemTime(const std::tm& tm, int ms, SYSTEMTIME& st)
{
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ms);
}

void SplitMs(std::int64_t ms, std::int64_t& seconds, int& rest)
{
    seconds = ms / 1000;
    rest = static_cast<int>(ms % 1000);
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
}

// Offset of local time from UTC, in seconds, at a UTC instant.
bool OffsetAt(std::int64_t unixSeconds, std::int64_t& offset)
{
    std::tm tm{};
    if (!LocalTm(unixSeconds, tm)) return false;
    offset = tm.tm_gmtoff;
    return true;
}

} // namespace

__time64_t _time64(__time64_t* result)
{
    std::int64_t seconds;
    int rest;
    SplitMs(UnixTimeMs(), seconds, rest);
    if (result) *result = seconds;
    return seconds;
}

void GetLocalTime(LPSYSTEMTIME time)
{
    if (!time) return;
    std::int64_t seconds;
    int rest;
    SplitMs(UnixTimeMs(), seconds, rest);
    std::tm tm{};
    if (!LocalTm(seconds, tm)) UtcTm(seconds, tm);
    FillSystemTime(tm, rest, *time);
}

void GetLocalTimeSignalSafe(LPSYSTEMTIME time)
{
    if (!time) return;
    std::int64_t seconds;
    int rest;
    SplitMs(platform::clock::UnixTimeMsSignalSafe(), seconds, rest);
    seconds += platform::clock::g_lastOffset.load(std::memory_order_relaxed);
    std::int64_t days = seconds / 86400;
    std::int64_t inDay = seconds % 86400;
    if (inDay < 0) {
        inDay += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 1, day = 1;
    platform::clock::CivilFromDays(days, year, month, day);
    time->wYear = static_cast<WORD>(year);
    time->wMonth = static_cast<WORD>(month);
    time->wDay = static_cast<WORD>(day);
    time->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    time->wHour = static_cast<WORD>(inDay / 3600);
    time->wMinute = static_cast<WORD>(inDay / 60 % 60);
    time->wSecond = static_cast<WORD>(inDay % 60);
    time->wMilliseconds = static_cast<WORD>(rest);
}

void GetSystemTime(LPSYSTEMTIME time)
{
    if (!time) return;
    std::int64_t seconds;
    int rest;
    SplitMs(UnixTimeMs(), seconds, rest);
    std::tm tm{};
    UtcTm(seconds, tm);
    FillSystemTime(tm, rest, *time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    if (!fileTime || !systemTime || Ticks(*fileTime) > kMaxTicks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::uint64_t ticks = Ticks(*fileTime);
    auto totalSeconds = static_cast<std::int64_t>(ticks / 10000000);
    std::int64_t days = totalSeconds / 86400 + DaysFromCivil(1601, 1, 1); // days since 1970
    std::int64_t secOfDay = totalSeconds % 86400;
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    if (year > 30827) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    // 1970-01-01 was a Thursday.
    std::int64_t wd = (days % 7 + 7 + 4) % 7;
    systemTime->wDayOfWeek = static_cast<WORD>(wd);
    systemTime->wHour = static_cast<WORD>(secOfDay / 3600);
    systemTime->wMinute = static_cast<WORD>(secOfDay / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(secOfDay % 60);
    systemTime->wMilliseconds = static_cast<WORD>(ticks % 10000000 / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime)
{
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1601, 1, 1);
    std::int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10000000 + st->wMilliseconds * 10000ull;
    *fileTime = FromTicks(ticks);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    if (!fileTime || !localFileTime || Ticks(*fileTime) > kMaxTicks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::uint64_t ticks = Ticks(*fileTime);
    std::int64_t unixSeconds = static_cast<std::int64_t>(ticks / 10000000) - kEpochSeconds;
    std::int64_t offset = 0;
    if (!OffsetAt(unixSeconds, offset)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto shifted = static_cast<std::int64_t>(ticks) + offset * 10000000;
    if (shifted < 0 || static_cast<std::uint64_t>(shifted) > kMaxTicks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = FromTicks(static_cast<std::uint64_t>(shifted));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    if (!localFileTime || !fileTime || Ticks(*localFileTime) > kMaxTicks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::uint64_t ticks = Ticks(*localFileTime);
    std::int64_t localSeconds = static_cast<std::int64_t>(ticks / 10000000) - kEpochSeconds;
    // The zone decides the offset of a local wall time; try the offset in force a
    // day around it and keep the one that maps back to the same wall time.
    std::int64_t guess = 0;
    if (!OffsetAt(localSeconds, guess)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::int64_t utc = localSeconds - guess;
    std::int64_t check = 0;
    if (OffsetAt(utc, check) && check != guess) utc = localSeconds - check;
    auto shifted = static_cast<std::int64_t>(ticks) + (utc - localSeconds) * 10000000;
    if (shifted < 0 || static_cast<std::uint64_t>(shifted) > kMaxTicks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = FromTicks(static_cast<std::uint64_t>(shifted));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    std::uint64_t x = a ? Ticks(*a) : 0;
    std::uint64_t y = b ? Ticks(*b) : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}
