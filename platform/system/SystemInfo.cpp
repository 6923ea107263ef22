/*
 * Answers system queries for the platform layer: screen metrics from the bench settings, memory
 * figures from /proc/meminfo, and debug text appended to debug.log in the platform state folder.
 * GlobalMemoryStatus reads meminfo whole and hands it to MemoryStatusFromMeminfo, which turns its
 * kB fields into bytes and holds each figure to what SIZE_T can count. OutputDebugString converts
 * text to UTF-8 and passes it to AppendDebugLog. Every call reads its source again; nothing is
 * cached.
 */
#include "platform/system/SystemInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/text/Codepage.h"

namespace
{

// A setting outside 1..16384 gives the fallback: a width of 0 or -5 answers 640.
int ScreenSide(const char* key, int fallback)
{
    long long v = platform::bench::GetInt("screen", key, fallback);
    return v > 0 && v <= 16384 ? static_cast<int>(v) : fallback;
}

// "MemTotal:  16318412 kB" -> bytes; 0 when the line is missing.
std::uint64_t MeminfoBytes(std::string_view text, std::string_view field)
{
    // A newline before both key and text means only a whole field name at a line's start matches,
    // the first line included.
    std::string key = "\n" + std::string(field) + ":";
    std::string haystack = "\n" + std::string(text);
    auto at = haystack.find(key);
    if (at == std::string::npos) return 0;
    std::istringstream in(haystack.substr(at + key.size()));
    unsigned long long kb = 0;
    in >> kb;
    // A kB count too large to multiply by 1024 becomes UINT64_MAX instead of wrapping round.
    return kb > UINT64_MAX / 1024 ? UINT64_MAX : static_cast<std::uint64_t>(kb) * 1024;
}

} // namespace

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
    // The largest SIZE_T as `most` holds each figure only to what the caller's type can count.
    platform::MemoryStatusFromMeminfo(buf.str(), std::numeric_limits<SIZE_T>::max(), *status);
}

void OutputDebugString(LPCTSTR text)
{
    if (!text) return;
    platform::AppendDebugLog(platform::text::WideToUtf8(text));
}

namespace platform
{

void MemoryStatusFromMeminfo(std::string_view meminfo, std::uint64_t most, MEMORYSTATUS& status)
{
    const std::uint64_t totalPhys = MeminfoBytes(meminfo, "MemTotal");
    // Available is capped at total; a missing MemAvailable line gives 0.
    const std::uint64_t availPhys = std::min(MeminfoBytes(meminfo, "MemAvailable"), totalPhys);
    const std::uint64_t totalSwap = MeminfoBytes(meminfo, "SwapTotal");
    const std::uint64_t availSwap = std::min(MeminfoBytes(meminfo, "SwapFree"), totalSwap);
    auto sum = [](std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
    // Each figure is worked out whole and then held to what the caller's size
    // can count, so the order between them stays (available never above total).
    auto held = [most](std::uint64_t bytes) { return static_cast<SIZE_T>(std::min(bytes, most)); };
    status.dwLength = sizeof(MEMORYSTATUS);
    status.dwTotalPhys = held(totalPhys);
    status.dwAvailPhys = held(availPhys);
    status.dwTotalPageFile = held(totalSwap);
    status.dwAvailPageFile = held(availSwap);
    status.dwTotalVirtual = held(sum(totalPhys, totalSwap));
    status.dwAvailVirtual = held(sum(availPhys, availSwap));
    // The share in use from the whole figures, halved together while a product
    // by 100 would not fit.
    std::uint64_t avail = availPhys;
    std::uint64_t total = totalPhys;
    // For example, 4 GiB available of 16 GiB gives 100 - 25 = 75. Halving both keeps their ratio,
    // and a total of 0 answers a load of 0.
    while (total > UINT64_MAX / 100) {
        avail >>= 1;
        total >>= 1;
    }
    status.dwMemoryLoad = total ? static_cast<DWORD>(100 - avail * 100 / total) : 0;
}

void AppendDebugLog(std::string_view utf8)
{
    // Empty text returns before the log is opened, so no file is created.
    if (utf8.empty()) return;
    std::string dir = PlatformStateDir();
    if (dir.empty()) return;
    const std::string path = dir + "/debug.log";
    EntryKind kind = EntryKind::Unknown;
    const int fd = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, 0600, &kind);
    // When another kind of entry sits at the log's name, NoteLeftAlone records it and the text is
    // dropped; on any other failure the text is dropped without a note.
    if (fd < 0) {
        if (kind == EntryKind::Other) NoteLeftAlone(path);
        return;
    }
    WriteWhole(fd, utf8.data(), utf8.size());
    close(fd);
}

} // namespace platform
