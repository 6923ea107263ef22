#include "launcher/ErrorLog.h"

#include <cstdint>

#include "platform/base/SystemTime.h"
#include "platform/files/FileApi.h"
#include "platform/system/CrashLog.h"
#include "platform/system/Module.h"

namespace
{

constexpr std::size_t kRecordBytes = 256;

// Looked up at start-up: loading a library inside the crash path would allocate.
PFN_GET_THREAD_CALL_STACK g_walker = nullptr;

// Async-signal-safe text building within a fixed buffer.
struct Record {
    char bytes[kRecordBytes];
    std::size_t length = 0;

    void Add(const char* text)
    {
        while (*text && length < sizeof bytes)
            bytes[length++] = *text++;
    }
    void AddNumber(unsigned long long value, unsigned base)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value && n < 24);
        while (n > 0 && length < sizeof bytes)
            bytes[length++] = digits[--n];
    }
};

} // namespace

BOOL PrepareErrorLog()
{
    if (HMODULE core = LoadLibrary(u"coredll.dll"))
        g_walker = reinterpret_cast<PFN_GET_THREAD_CALL_STACK>(GetProcAddress(core, u"GetThreadCallStack"));
    TCHAR module[MAX_PATH] = {};
    if (!GetModuleFileName(nullptr, module, MAX_PATH)) return FALSE;
    CString path(module);
    const int slash = path.ReverseFind(u'\\');
    if (slash < 0) return FALSE;
    // A local time conversion now gives the crash path the zone's offset.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return platform::PrepareCrashLogFile(path.Left(slash + 1) + u"errorLog.txt");
}

std::size_t FormatErrorLogStamp(const SYSTEMTIME& time, char* out, std::size_t size)
{
    Record stamp;
    stamp.Add("  ");
    stamp.AddNumber(time.wYear, 10);
    stamp.Add("-");
    stamp.AddNumber(time.wMonth, 10);
    stamp.Add("-");
    stamp.AddNumber(time.wDay, 10);
    stamp.Add(" ");
    stamp.AddNumber(time.wHour, 10);
    stamp.Add(":");
    stamp.AddNumber(time.wMinute, 10);
    stamp.Add(" ");
    stamp.AddNumber(time.wSecond, 10);
    const std::size_t length = stamp.length < size ? stamp.length : size;
    for (std::size_t i = 0; i < length; ++i)
        out[i] = stamp.bytes[i];
    return length;
}

namespace
{

constexpr std::uint64_t kNoSizeLimit = ~std::uint64_t{0};

// One record; the file is deleted first when it is larger than `limit`.
void AppendRecord(const char* text, std::uint64_t limit)
{
    Record record;
    char stamp[64];
    SYSTEMTIME now{};
    GetLocalTimeSignalSafe(&now);
    const std::size_t stampLength = FormatErrorLogStamp(now, stamp, sizeof stamp);
    // The text is cut so that the stamp and the line end always fit.
    const std::size_t room = kRecordBytes - stampLength - 2;
    while (*text && record.length < room)
        record.bytes[record.length++] = *text++;
    for (std::size_t i = 0; i < stampLength; ++i)
        record.bytes[record.length++] = stamp[i];
    record.Add("\r\n");
    platform::AppendCrashLogFile(record.bytes, record.length, limit);
}

} // namespace

void AppendErrorLog(const char* text)
{
    AppendRecord(text, kErrorLogLimit);
}

ULONG WriteCrashRecords(PFN_GET_THREAD_CALL_STACK getThreadCallStack)
{
    // The limit is looked at before a crash's first record only: looked at before
    // every record, it would delete the log as soon as the crash's own first
    // records had pushed it past the limit, and the innermost frames with it.
    std::uint64_t limit = kErrorLogLimit;
    ULONG frames = WalkCallStack(
        getThreadCallStack,
        [](DWORD_PTR address, void* context) {
            Record line;
            line.Add("EX:0x");
            line.AddNumber(static_cast<unsigned long long>(address), 16);
            line.Add("\r\n");
            line.bytes[line.length < kRecordBytes ? line.length : kRecordBytes - 1] = '\0';
            auto* limit = static_cast<std::uint64_t*>(context);
            AppendRecord(line.bytes, *limit);
            *limit = kNoSizeLimit;
        },
        &limit);
    AppendRecord(kCoreDumpEnd, limit);
    return frames;
}

int LauncherCrashHandler(PVOID)
{
    if (g_walker) WriteCrashRecords(g_walker);
    return 1;
}
