#include "platform/base/KernelObject.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/LastError.h"

namespace platform
{
namespace
{

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Start well away from 0 and -1; step by 4 like the original platform.
    std::uintptr_t next = 0x1000;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable; // never destroyed: used until _exit
    return *table;
}

} // namespace

KernelObject::~KernelObject() = default;

BOOL KernelObject::Read(void*, DWORD, DWORD* read)
{
    if (read) *read = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL KernelObject::Write(const void*, DWORD, DWORD* written)
{
    if (written) *written = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL KernelObject::IoControl(DWORD, void*, DWORD, void*, DWORD, DWORD* returned)
{
    if (returned) *returned = 0;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

DWORD KernelObject::Wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

void KernelObject::OnClose() {}

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object)
{
    auto& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    std::uintptr_t value = t.next;
    t.next += 4;
    ++object->m_handles;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    auto& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

BOOL CloseHandleEntry(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    bool last = false;
    {
        auto& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        t.objects.erase(it);
        last = --object->m_handles == 0;
    }
    if (last) object->OnClose();
    return TRUE;
}

} // namespace platform

BOOL CloseHandle(HANDLE handle)
{
    return platform::CloseHandleEntry(handle);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED)
{
    auto object = platform::LookupHandle(file);
    if (!object) {
        if (read) *read = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->Read(buffer, toRead, read);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED)
{
    auto object = platform::LookupHandle(file);
    if (!object) {
        if (written) *written = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->Write(buffer, toWrite, written);
}

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     LPOVERLAPPED)
{
    auto object = platform::LookupHandle(device);
    if (!object) {
        if (returned) *returned = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->IoControl(code, in, inSize, out, outSize, returned);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs)
{
    auto object = platform::LookupHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(timeoutMs);
}
