#include "platform/files/FileVersion.h"

#include <sys/stat.h>
#include <time.h>

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/files/CePath.h"

namespace platform::files
{
namespace
{

// Where a CE path was last found, per image: the caches that ask here ask for the
// same few files again and again. A path that no longer answers is resolved anew.
std::mutex g_placesLock;
std::unordered_map<std::u16string, std::pair<unsigned long, std::string>> g_places;

// The coarse clock is read without a system call; its few milliseconds of
// granularity are nothing against the trust it measures.
std::int64_t NowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool StatPlace(const std::string& host, struct stat& st)
{
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

FileVersion GetFileVersion(LPCTSTR cePath)
{
    FileVersion version;
    if (!cePath) return version;
    const unsigned long image = DeviceRootGeneration();
    const std::u16string key(cePath);
    std::string host;
    {
        std::lock_guard<std::mutex> guard(g_placesLock);
        auto it = g_places.find(key);
        if (it != g_places.end() && it->second.first == image) host = it->second.second;
    }
    struct stat st {
    };
    if (host.empty() || !StatPlace(host, st)) {
        // A question about a file, asked between a caller's call and its look at
        // the last error, leaves that error alone.
        const DWORD lastError = GetLastError();
        CeLocation where;
        const bool resolved = ResolveCePath(std::u16string_view(cePath), where);
        SetLastError(lastError);
        std::lock_guard<std::mutex> guard(g_placesLock);
        if (!resolved || !where.exists || where.isDirectory || !StatPlace(where.host, st)) {
            g_places.erase(key);
            return version;
        }
        if (g_places.size() > 256) g_places.clear();
        g_places[key] = {image, where.host};
    }
    version.exists = true;
    version.image = image;
    version.device = static_cast<std::uint64_t>(st.st_dev);
    version.identity = static_cast<std::uint64_t>(st.st_ino);
    version.size = static_cast<std::uint64_t>(st.st_size);
    version.writeTimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return version;
}

FileChangeMark MarkFileChanges()
{
    FileChangeMark mark;
    mark.changes = ImageFileChanges();
    mark.image = DeviceRootGeneration();
    mark.atNs = NowNs();
    return mark;
}

bool FilesAsAt(const FileChangeMark& mark)
{
    return ImageFileChanges() == mark.changes && DeviceRootGeneration() == mark.image &&
           NowNs() - mark.atNs < kFileTrustNs;
}

} // namespace platform::files
