/*
 * Turns the bench's storage settings into a write switch and an optional quota per root.
 * RootWritable and RootQuota read those settings. Quota checks sum the sizes of every item under
 * the root with a full tree walk on each call. RoomFor and QueryDisk both clip their figures
 * against quota minus that usage.
 */
#include "platform/files/StorageMedia.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <sys/statvfs.h>

#include "platform/base/BenchSettings.h"
#include "platform/files/CePath.h"
#include "platform/files/FolderTree.h"

namespace platform::files
{
namespace
{

const char* SwitchKey(int root)
{
    switch (root) {
    case kFlashDisk:
        return "flash_writable";
    case kStorageCard:
        return "card_writable";
    default:
        return nullptr;
    }
}

const char* QuotaKey(int root)
{
    switch (root) {
    case kFlashDisk:
        return "flash_quota";
    case kStorageCard:
        return "card_quota";
    default:
        return nullptr;
    }
}

} // namespace

// Accepts optional spaces, decimal digits, an optional K, M or G in either case (powers of 1024),
// then optional spaces, and nothing else. Example: " 150m " gives 150 * 1048576 = 157286400.
// "1.5G" fails on the '.'. A product that would pass 64 bits fails the division check.
std::optional<std::uint64_t> ParseByteCount(const char* text)
{
    if (!text) return std::nullopt;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return std::nullopt;
    char* end = nullptr;
    unsigned long long n = std::strtoull(text, &end, 10);
    std::uint64_t scale = 1;
    switch (std::toupper(static_cast<unsigned char>(*end))) {
    case 'K':
        scale = 1ull << 10;
        ++end;
        break;
    case 'M':
        scale = 1ull << 20;
        ++end;
        break;
    case 'G':
        scale = 1ull << 30;
        ++end;
        break;
    default:
        break;
    }
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end || n > UINT64_MAX / scale) return std::nullopt;
    return n * scale;
}

bool RootWritable(int root)
{
    const char* key = SwitchKey(root);
    // Roots without a switch key, and switches not set in the settings, count as writable.
    return !key || bench::GetBool("storage", key, true);
}

std::optional<std::uint64_t> RootQuota(int root)
{
    const char* key = QuotaKey(root);
    if (!key) return std::nullopt;
    std::string value = bench::Get("storage", key);
    return value.empty() ? std::nullopt : ParseByteCount(value.c_str());
}

std::uint64_t RootUsage(int root)
{
    std::uint64_t used = 0;
    WalkTree(RootHostPath(root), [&](const TreeItem& item) { used += item.size; });
    return used;
}

std::uint64_t RoomFor(int root, std::uint64_t wanted, std::uint64_t released)
{
    auto quota = RootQuota(root);
    if (!quota) return wanted;
    std::uint64_t used = RootUsage(root);
    // released is taken off the usage before the room is computed. Example: quota 100, usage 90,
    // released 30 gives used 60 and room 40, so wanted 50 yields 40.
    used = used > released ? used - released : 0;
    std::uint64_t room = *quota > used ? *quota - used : 0;
    return wanted < room ? wanted : room;
}

bool QueryDisk(int root, DiskFigures& out)
{
    // The image root is queried at the real image folder and other roots at their host path; an
    // empty path counts as a failed query.
    std::string host = root == kImageRoot ? RealImageRoot() : RootHostPath(root);
    struct statvfs vfs {
    };
    if (host.empty() || ::statvfs(host.c_str(), &vfs) != 0) return false;
    out.availableToCaller = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    out.total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    out.free = static_cast<std::uint64_t>(vfs.f_bfree) * vfs.f_frsize;
    // With a quota, total becomes the quota, and free and available are lowered to quota minus
    // usage when that is smaller than the host's figures.
    if (auto quota = RootQuota(root)) {
        std::uint64_t used = RootUsage(root);
        std::uint64_t left = *quota > used ? *quota - used : 0;
        out.total = *quota;
        if (left < out.free) out.free = left;
        if (left < out.availableToCaller) out.availableToCaller = left;
    }
    return true;
}

} // namespace platform::files
