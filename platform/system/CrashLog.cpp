#include "platform/system/CrashLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/files/CePath.h"

namespace platform
{
namespace
{

// Prepared once; the crash path only reads them.
char g_filePath[4096];
std::size_t g_rootLength = 0; // the CE root's folder: nothing above it is made

} // namespace

BOOL PrepareCrashLogFile(LPCTSTR cePath)
{
    files::CeLocation location;
    if (!cePath || !files::ResolveCePath(cePath, location) || location.IsAboveRoots() || location.depth < 1)
        return FALSE;
    const std::string root = files::RootHostPath(location.root);
    if (root.empty() || location.host.size() >= sizeof g_filePath || location.host.compare(0, root.size(), root) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::memcpy(g_filePath, location.host.c_str(), location.host.size() + 1);
    g_rootLength = root.size();
    return TRUE;
}

BOOL AppendCrashLogFile(const char* bytes, std::size_t count, std::uint64_t limit)
{
    if (!g_filePath[0] || !bytes) return FALSE;
    // The folders below the root, outermost first; the last component is the file.
    char path[sizeof g_filePath];
    std::size_t length = std::strlen(g_filePath);
    std::memcpy(path, g_filePath, length + 1);
    for (std::size_t i = g_rootLength + 1; i < length; ++i) {
        if (path[i] != '/') continue;
        path[i] = '\0';
        mkdir(path, 0755); // a level that exists or cannot be made is passed over
        path[i] = '/';
    }
    struct stat st {
    };
    if (lstat(g_filePath, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit)
        RemoveRegularAt(AT_FDCWD, g_filePath);
    int fd = OpenRegular(g_filePath, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return FALSE;
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, bytes + done, count - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return done == count ? TRUE : FALSE;
}

} // namespace platform
