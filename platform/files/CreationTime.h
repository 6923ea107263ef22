// The CE creation time of files and folders.
//
// The device keeps a creation time that survives rewrites (CREATE_ALWAYS keeps
// it) and lists folders in the order they were made; the upload reads the test
// time from it. The host has no settable birth time, so the layer records its own:
// an extended attribute "user.r8.ctime" holding the creation instant (FILETIME,
// taken from the virtual clock) and an ordering key (real nanoseconds, strictly
// increasing within a process) that separates names made within one clock tick.
// Entries made outside the layer, or on a file system without user attributes,
// fall back to the statx birth time, else the modification time.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "platform/base/Win32Types.h"

namespace platform::files
{

struct CreationStamp {
    std::int64_t fileTime = 0; // 100 ns units since 1601-01-01 UTC
    std::int64_t order = 0;    // tie-breaker for listings
};

// Now, on the virtual clock.
CreationStamp NowStamp();
// Best effort: a file system without user attributes keeps the fallback.
void RecordCreation(int fd, const CreationStamp& stamp);
void RecordCreation(const std::string& hostPath, const CreationStamp& stamp);
CreationStamp ReadCreation(int fd);
CreationStamp ReadCreation(const std::string& hostPath);
// The last-write time of a file the layer wrote: the virtual clock's now, so that
// it agrees with the creation time and with GetLocalTime.
void StampWriteTime(int fd);

// Host instants (nanoseconds since 1970) as 100 ns units since 1601, and packing.
std::int64_t UnixNsToFileTime(std::int64_t unixNs);
FILETIME ToFILETIME(std::int64_t fileTime);
std::int64_t FromFILETIME(const FILETIME& ft);

} // namespace platform::files
