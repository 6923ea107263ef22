/*
 * Keeps a file's creation time in a 16-byte extended attribute that holds a FILETIME value and an
 * ordering number, each stored as 8 little-endian bytes. NowStamp makes stamps whose order
 * strictly increases within the process. RecordCreation writes a stamp through a descriptor or
 * through a path without following a final link. ReadCreation reads the stamp back. When the
 * attribute is absent or has another size, the stamp is built from the host's birth time, or from
 * its modification time when no birth time is reported.
 */
#include "platform/files/CreationTime.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/base/SystemTime.h"
#include "platform/base/VirtualClock.h"

namespace platform::files
{
namespace
{

constexpr const char* kAttribute = "user.r8.ctime";
constexpr std::size_t kRecordSize = 16;

void Encode(const CreationStamp& s, unsigned char* out)
{
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(s.fileTime) >> (8 * i));
        out[8 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(s.order) >> (8 * i));
    }
}

CreationStamp Decode(const unsigned char* in)
{
    std::uint64_t a = 0, b = 0;
    for (int i = 0; i < 8; ++i) {
        a |= static_cast<std::uint64_t>(in[i]) << (8 * i);
        b |= static_cast<std::uint64_t>(in[8 + i]) << (8 * i);
    }
    return CreationStamp{static_cast<std::int64_t>(a), static_cast<std::int64_t>(b)};
}

std::int64_t Ns(const statx_timestamp& t)
{
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Returns an all-zero stamp when statx fails. Otherwise order is the host nanosecond time itself.
CreationStamp Fallback(int dirfd, const char* path, int flags)
{
    struct statx sx {
    };
    if (::statx(dirfd, path, flags, STATX_BTIME | STATX_MTIME, &sx) != 0) return {};
    std::int64_t ns = (sx.stx_mask & STATX_BTIME) ? Ns(sx.stx_btime) : Ns(sx.stx_mtime);
    return CreationStamp{UnixNsToFileTime(ns), ns};
}

} // namespace

CreationStamp NowStamp()
{
    static std::atomic<std::int64_t> last{0};
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::int64_t order = ts.tv_sec * 1000000000LL + ts.tv_nsec;
    std::int64_t prev = last.load();
    // compare_exchange_weak reloads prev when it fails, so the loop retries against the newest
    // value. If two threads read the same nanosecond 1000, one stores 1000 and the other moves on
    // to 1001.
    while (true) {
        if (order <= prev) order = prev + 1;
        if (last.compare_exchange_weak(prev, order)) break;
    }
    // fileTime uses clock::UnixTimeMs at millisecond precision, not the CLOCK_REALTIME reading
    // that order is built from.
    return CreationStamp{UnixNsToFileTime(clock::UnixTimeMs() * 1000000LL), order};
}

void RecordCreation(int fd, const CreationStamp& stamp)
{
    unsigned char buf[kRecordSize];
    Encode(stamp, buf);
    ::fsetxattr(fd, kAttribute, buf, sizeof buf, 0);
}

void RecordCreation(const std::string& hostPath, const CreationStamp& stamp)
{
    unsigned char buf[kRecordSize];
    Encode(stamp, buf);
    ::lsetxattr(hostPath.c_str(), kAttribute, buf, sizeof buf, 0);
}

CreationStamp ReadCreation(int fd)
{
    unsigned char buf[kRecordSize];
    // A short or failed read falls back to statx on the descriptor itself through AT_EMPTY_PATH.
    if (::fgetxattr(fd, kAttribute, buf, sizeof buf) == static_cast<ssize_t>(kRecordSize)) return Decode(buf);
    return Fallback(fd, "", AT_EMPTY_PATH);
}

CreationStamp ReadCreation(const std::string& hostPath)
{
    unsigned char buf[kRecordSize];
    if (::lgetxattr(hostPath.c_str(), kAttribute, buf, sizeof buf) == static_cast<ssize_t>(kRecordSize))
        return Decode(buf);
    return Fallback(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW);
}

void StampWriteTime(int fd)
{
    std::int64_t ms = clock::UnixTimeMs();
    // UTIME_OMIT leaves the access time untouched. For example, 1234 ms becomes 1 s and 234000000
    // ns.
    timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)}};
    ::futimens(fd, times);
}

std::int64_t UnixNsToFileTime(std::int64_t unixNs)
{
    std::int64_t seconds = unixNs / 1000000000LL, ns = unixNs % 1000000000LL;
    // Division truncates toward zero, so -1 ns gives 0 s and -1 ns, which is normalized here to -1
    // s and 999999999 ns.
    if (ns < 0) {
        ns += 1000000000LL;
        --seconds;
    }
    return FromFILETIME(clock::FileTimeFromUnix(seconds, static_cast<std::uint32_t>(ns)));
}

FILETIME ToFILETIME(std::int64_t fileTime)
{
    auto u = static_cast<std::uint64_t>(fileTime);
    return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

std::int64_t FromFILETIME(const FILETIME& ft)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

} // namespace platform::files
