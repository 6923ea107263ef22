// The storage media behind the roots, as the bench simulates them. Tests run as
// root, where chmod cannot make a folder read-only, so read-only and full media
// come from bench.ini:
//   [storage]
//   flash_writable = 1     0: every change under "\Flash Disk" fails with ERROR_ACCESS_DENIED
//   card_writable  = 1     0: the same for "\Storage Card"
//   flash_quota    = 150M  capacity of "\Flash Disk" (bytes; K, M, G suffixes);
//   card_quota     = 50M   writes that would pass it fail with ERROR_DISK_FULL
// Without a quota a root reports the host file system's figures.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/base/Win32Types.h"

namespace platform::files
{

bool RootWritable(int root);
std::optional<std::uint64_t> RootQuota(int root);
// Bytes held by the regular files under a root.
std::uint64_t RootUsage(int root);
// How many of `wanted` more bytes fit under the root's quota (all when it has none).
std::uint64_t RoomFor(int root, std::uint64_t wanted, std::uint64_t released = 0);

struct DiskFigures {
    std::uint64_t availableToCaller = 0;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};
// FALSE when the root's folder cannot be queried.
bool QueryDisk(int root, DiskFigures& out);

// "150M" -> 157286400; nullopt for anything else.
std::optional<std::uint64_t> ParseByteCount(const char* text);

} // namespace platform::files
