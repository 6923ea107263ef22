#include "platform/devices/RegisterAccess.h"

#include <sys/mman.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/base/LastError.h"
#include "platform/devices/FpgaBoard.h"

namespace
{

constexpr std::uintptr_t kBoardPhysical = 0x20000000;

struct Range {
    std::size_t size;   // reserved bytes
    std::size_t window; // bytes of the board's window bound here, 0 when none
};

struct Ranges {
    std::mutex lock;
    std::map<std::uintptr_t, Range> byStart;
};

Ranges& TheRanges()
{
    static Ranges* r = new Ranges;
    return *r;
}

// The offset inside a bound window, or -1 for any other address.
long BoundOffset(const volatile USHORT* reg)
{
    auto address = reinterpret_cast<std::uintptr_t>(reg);
    auto& r = TheRanges();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byStart.upper_bound(address);
    if (it == r.byStart.begin()) return -1;
    --it;
    if (address - it->first >= it->second.window) return -1;
    return static_cast<long>(address - it->first);
}

} // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect)
{
    if (address || size == 0 || !(allocationType & MEM_RESERVE) ||
        (protect != PAGE_NOACCESS && protect != PAGE_READONLY && protect != PAGE_READWRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int prot = PROT_NONE;
    if (allocationType & MEM_COMMIT) {
        if (protect == PAGE_READONLY) prot = PROT_READ;
        if (protect == PAGE_READWRITE) prot = PROT_READ | PROT_WRITE;
    }
    void* p = mmap(nullptr, size, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto& r = TheRanges();
    std::lock_guard<std::mutex> guard(r.lock);
    r.byStart[reinterpret_cast<std::uintptr_t>(p)] = Range{size, 0};
    return p;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType)
{
    auto& r = TheRanges();
    std::unique_lock<std::mutex> guard(r.lock);
    auto it = r.byStart.find(reinterpret_cast<std::uintptr_t>(address));
    if (it == r.byStart.end() || freeType != MEM_RELEASE || size != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::size_t length = it->second.size;
    r.byStart.erase(it);
    guard.unlock();
    munmap(address, length);
    return TRUE;
}

BOOL KernelIoControl(DWORD code, LPVOID in, DWORD inSize, LPVOID, DWORD, LPDWORD returned)
{
    if (returned) *returned = 0;
    if (code != IOCTL_MAP_PHYSICAL || !in || inSize != sizeof(MAP_PHYSICAL_REQUEST)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* request = static_cast<const MAP_PHYSICAL_REQUEST*>(in);
    std::uintptr_t physical = static_cast<std::uintptr_t>(request->dwPhysicalShr8) << 8;
    auto& r = TheRanges();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byStart.find(reinterpret_cast<std::uintptr_t>(request->pvVirtual));
    if (physical != kBoardPhysical || request->dwSize == 0 ||
        request->dwSize > platform::devices::FpgaBoard::kWindowSize || it == r.byStart.end() ||
        it->second.size < request->dwSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    it->second.window = request->dwSize;
    return TRUE;
}

USHORT READ_REGISTER_USHORT(volatile USHORT* reg)
{
    long offset = BoundOffset(reg);
    if (offset < 0) return *reg;
    return platform::devices::FpgaBoard::Instance().Read(static_cast<DWORD>(offset));
}

void WRITE_REGISTER_USHORT(volatile USHORT* reg, USHORT value)
{
    long offset = BoundOffset(reg);
    if (offset < 0) {
        *reg = value;
        return;
    }
    platform::devices::FpgaBoard::Instance().Write(static_cast<DWORD>(offset), value);
}
