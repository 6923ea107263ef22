#include "platform/threads/ThreadApi.h"

#include <cstdint>

#include "platform/base/LastError.h"
#include "platform/threads/ThreadRecord.h"

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    if (!startAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const UINT stack = stackSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT>(stackSize);
    return platform::StartThread([startAddress, parameter] { return startAddress(parameter); }, stack, creationFlags,
                                 threadId);
}

DWORD ResumeThread(HANDLE thread)
{
    auto record = platform::ThreadFromHandle(thread);
    return record ? record->Resume() : static_cast<DWORD>(-1);
}

DWORD SuspendThread(HANDLE thread)
{
    auto record = platform::ThreadFromHandle(thread);
    return record ? record->Suspend() : static_cast<DWORD>(-1);
}

HANDLE GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto record = platform::ThreadFromHandle(thread);
    if (!record) return FALSE;
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    record->SetPriority(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto record = platform::ThreadFromHandle(thread);
    return record ? record->Priority() : THREAD_PRIORITY_ERROR_RETURN;
}
