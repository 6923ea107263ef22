// Kernel objects behind HANDLE values: files, devices, threads, events, mutexes,
// modules. Handle values come from one process-wide counter and are never reused,
// so a stale handle fails with ERROR_INVALID_HANDLE instead of reaching another object.
//
// Lifecycle: an object lives while a handle names it or someone holds the
// shared_ptr. CloseHandle removes the handle and calls OnClose() once the last
// handle to the object is gone.
#pragma once

#include <memory>

#include "platform/base/Win32Types.h"

namespace platform
{

class KernelObject : public std::enable_shared_from_this<KernelObject>
{
public:
    virtual ~KernelObject();

    // Defaults fail the way Win32 fails for an object of the wrong kind.
    virtual BOOL Read(void* buffer, DWORD toRead, DWORD* read);
    virtual BOOL Write(const void* buffer, DWORD toWrite, DWORD* written);
    virtual BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; timeout in virtual milliseconds.
    virtual DWORD Wait(DWORD timeoutMs);
    // Called when the last handle naming this object has been closed.
    virtual void OnClose();

    int HandleCount() const { return m_handles; }

private:
    friend HANDLE RegisterHandle(std::shared_ptr<KernelObject>);
    friend BOOL CloseHandleEntry(HANDLE);
    int m_handles = 0;
};

// Gives a new, never-before-used handle for the object.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// NULL when the handle is unknown or closed; does not touch the last error.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
BOOL CloseHandleEntry(HANDLE handle);

} // namespace platform

BOOL CloseHandle(HANDLE handle);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     LPOVERLAPPED overlapped);
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
