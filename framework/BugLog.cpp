#include "framework/BugLog.h"

#include <cstdint>
#include <string>

#include "platform/base/CTime.h"
#include "platform/base/KernelObject.h"
#include "platform/base/SystemTime.h"
#include "platform/files/FileApi.h"
#include "platform/system/CrashLog.h"
#include "platform/system/Module.h"
#include "platform/threads/ThreadApi.h"

namespace
{

constexpr ULONG kFramesPerCall = 256;
// The log only grows: no size deletes it.
constexpr std::uint64_t kNoSizeLimit = ~std::uint64_t{0};

// Looked up at start-up: loading a library inside the crash path would allocate.
PFN_GET_THREAD_CALL_STACK g_walker = nullptr;

// One entry of the dump in a fixed buffer: the stamp of the local time, then
// the text (the dump's texts are short; a longer one is cut to the buffer).
struct DumpEntry {
    char bytes[128];
    std::size_t length = 0;

    void Put(char c)
    {
        if (length < sizeof bytes) bytes[length++] = c;
    }
    void Put(const char* text)
    {
        while (*text)
            Put(*text++);
    }
    void PutTwoDigits(unsigned value)
    {
        Put(static_cast<char>('0' + value / 10 % 10));
        Put(static_cast<char>('0' + value % 10));
    }
    void PutHex(ULONGLONG value)
    {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % 16];
            value /= 16;
        } while (value && n < 16);
        while (n > 0)
            Put(digits[--n]);
    }
    void PutStamp()
    {
        SYSTEMTIME now{};
        GetLocalTimeSignalSafe(&now);
        Put('[');
        PutTwoDigits(now.wMonth);
        Put('/');
        PutTwoDigits(now.wDay);
        Put("   ");
        PutTwoDigits(now.wHour);
        Put(':');
        PutTwoDigits(now.wMinute);
        Put(':');
        PutTwoDigits(now.wSecond);
        Put("] ");
    }
    void Append() const { platform::AppendCrashLogFile(bytes, length, kNoSizeLimit); }
};

void AppendDumpLine(const char* text)
{
    DumpEntry entry;
    entry.PutStamp();
    entry.Put(text);
    entry.Append();
}

} // namespace

BOOL WriteBugLog(const CString& text)
{
    HANDLE file = CreateFile(kBugLogPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    // Only the stamp goes through the time formatter; the text is appended as it
    // is, so a '%' or a long text cannot be cut or expanded.
    CString entry = CTime::GetCurrentTime().Format(u"[%m/%d   %H:%M:%S] ") + text;
    std::string bytes = entry.ToAnsi();
    BOOL ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
    DWORD written = 0;
    if (ok)
        ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
             written == bytes.size();
    CloseHandle(file);
    return ok ? TRUE : FALSE;
}

BOOL PrepareBugLog()
{
    if (HMODULE core = LoadLibrary(u"coredll.dll"))
        g_walker = reinterpret_cast<PFN_GET_THREAD_CALL_STACK>(GetProcAddress(core, u"GetThreadCallStack"));
    // A local time conversion now gives the crash path the zone's offset.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return platform::PrepareCrashLogFile(kBugLogPath);
}

ULONG WalkCallStack(PFN_GET_THREAD_CALL_STACK getThreadCallStack, void (*onFrame)(DWORD_PTR address, void* context),
                    void* context)
{
    static CallSnapshot frames[kFramesPerCall];
    ULONG total = 0;
    for (;;) {
        ULONG got = getThreadCallStack(GetCurrentThread(), kFramesPerCall, frames, 0, total);
        if (got > kFramesPerCall) got = kFramesPerCall;
        for (ULONG i = 0; i < got; ++i)
            onFrame(frames[i].dwReturnAddr, context);
        total += got;
        if (got != kFramesPerCall) break;
    }
    return total;
}

ULONG WriteCallStackDump(PFN_GET_THREAD_CALL_STACK getThreadCallStack)
{
    AppendDumpLine("-----------core dump start-----------\r\n\r\n");
    ULONG total = WalkCallStack(
        getThreadCallStack,
        [](DWORD_PTR address, void*) {
            DumpEntry entry;
            entry.PutStamp();
            entry.Put("0x");
            entry.PutHex(static_cast<ULONGLONG>(address));
            entry.Put("\r\n");
            entry.Append();
        },
        nullptr);
    AppendDumpLine("-----------core dump end-----------\r\n\r\n");
    return total;
}

int CrashDumpHandler(PVOID)
{
    if (g_walker) WriteCallStackDump(g_walker);
    return 1;
}
