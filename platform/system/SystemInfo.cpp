#include "platform/system/SystemInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/text/Codepage.h"

namespace {

int ScreenSide(const char* key, int fallback)
{
    long long v = platform::bench::GetInt("screen", key, fallback);
    return v > 0 && v <= 16384 ? static_cast<int>(v) : fallback;
}

// "MemTotal:  16318412 kB" -> bytes; 0 when the line is missing.
SIZE_T MeminfoBytes(const std::string& text, const char* field)
{
    std::string key = std::string("\n") + field + ":";
    std::string haystack = "\n" + text;
    auto at = haystack.find(key);
    if (at == std::string::npos) return 0;
    std::istringstream in(haystack.substr(at + key.size()));
    unsigned long long kb = 0;
    in >> kb;
    return static_cast<SIZE_T>(kb * 1024ull);
}

}  // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return ScreenSide("width", 640);
    case SM_CYSCREEN:
        return ScreenSide("height", 480);
    // The window frames the window system draws: 1-pixel borders, 2-pixel
    // client edges, a 24-pixel caption and 13-pixel scroll bars.
    case SM_CYCAPTION:
        return 24;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 13;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    default:
        return 0;
    }
}

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status) return;
    std::ifstream in("/proc/meminfo");
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwTotalPhys = MeminfoBytes(text, "MemTotal");
    status->dwAvailPhys = MeminfoBytes(text, "MemAvailable");
    status->dwTotalPageFile = MeminfoBytes(text, "SwapTotal");
    status->dwAvailPageFile = MeminfoBytes(text, "SwapFree");
    status->dwTotalVirtual = status->dwTotalPhys + status->dwTotalPageFile;
    status->dwAvailVirtual = status->dwAvailPhys + status->dwAvailPageFile;
    status->dwMemoryLoad =
        status->dwTotalPhys ? static_cast<DWORD>(100 - status->dwAvailPhys * 100 / status->dwTotalPhys) : 0;
}

void OutputDebugString(LPCTSTR text)
{
    if (!text) return;
    platform::AppendDebugLog(platform::text::WideToUtf8(text));
}

namespace platform {

void AppendDebugLog(std::string_view utf8)
{
    if (utf8.empty()) return;
    std::string dir = PlatformStateDir();
    if (dir.empty()) return;
    const std::string path = dir + "/debug.log";
    EntryKind kind = EntryKind::Unknown;
    const int fd = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, 0600, &kind);
    if (fd < 0) {
        if (kind == EntryKind::Other) NoteLeftAlone(path);
        return;
    }
    WriteWhole(fd, utf8.data(), utf8.size());
    close(fd);
}

}  // namespace platform
