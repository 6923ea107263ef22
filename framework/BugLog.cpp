#include "framework/BugLog.h"

#include <string>

#include "platform/base/CTime.h"
#include "platform/base/KernelObject.h"
#include "platform/files/FileApi.h"
#include "platform/system/Module.h"
#include "platform/threads/ThreadApi.h"

namespace
{

constexpr ULONG kFramesPerCall = 256;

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
    WriteBugLog(u"-----------core dump start-----------\r\n\r\n");
    ULONG total = WalkCallStack(
        getThreadCallStack,
        [](DWORD_PTR address, void*) {
            CString line;
            line.Format(u"0x%llx\r\n", static_cast<ULONGLONG>(address));
            WriteBugLog(line);
        },
        nullptr);
    WriteBugLog(u"-----------core dump end-----------\r\n\r\n");
    return total;
}

int CrashDumpHandler(PVOID)
{
    HMODULE core = LoadLibrary(u"coredll.dll");
    if (!core) return 1;
    auto walker = reinterpret_cast<PFN_GET_THREAD_CALL_STACK>(GetProcAddress(core, u"GetThreadCallStack"));
    if (walker) WriteCallStackDump(walker);
    return 1;
}
