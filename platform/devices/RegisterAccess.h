// Physical register windows: how a program reaches the acquisition board's
// registers. The program reserves an inaccessible range of address space, asks
// the kernel to map the board's physical window there, and then touches the
// registers only through READ_REGISTER_USHORT / WRITE_REGISTER_USHORT (16-bit
// accesses at byte offsets from the window start).
//
// The board's window cannot be plain memory: its data ports answer successive
// words and its writes start and re-arm captures. So the accessors recognise an
// address inside a bound window and hand the access to the simulated board; any
// other address is a plain volatile access. A direct dereference of the window
// faults, because the reserved range stays inaccessible: a missed accessor shows
// up at once in tests instead of reading stale memory.
//
// Thread safety: any thread may call the accessors; each 16-bit access is
// serialised by the board, while a pair of writes (delay HI/LO, gain A/B) from two
// threads may interleave exactly as on the real board.
#pragma once

#include "platform/base/Win32Types.h"

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

// The kernel's control code that maps a physical range into a reserved range.
#define IOCTL_MAP_PHYSICAL 0x223414u

// Input of IOCTL_MAP_PHYSICAL. The device's record is three 32-bit values; here
// the virtual address is pointer-sized, so callers fill it by field name and pass
// sizeof(MAP_PHYSICAL_REQUEST).
struct MAP_PHYSICAL_REQUEST {
    LPVOID pvVirtual;     // start of the range reserved with VirtualAlloc
    DWORD dwPhysicalShr8; // physical address >> 8
    DWORD dwSize;         // bytes to map
};

// MEM_RESERVE (optionally with MEM_COMMIT) at an address of the system's choice.
// PAGE_NOACCESS gives an inaccessible range; PAGE_READWRITE with MEM_COMMIT plain
// zeroed memory. NULL with ERROR_INVALID_PARAMETER or ERROR_NOT_ENOUGH_MEMORY.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// MEM_RELEASE with size 0 of a whole range from VirtualAlloc; also unbinds a
// register window mapped into it.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
// Only IOCTL_MAP_PHYSICAL is known. It binds the board's window (physical
// 0x20000000, at most 640 bytes) to a range reserved by VirtualAlloc; any other
// physical range, size or unreserved address gives FALSE (ERROR_INVALID_PARAMETER),
// as the device's kernel refuses what it cannot map.
BOOL KernelIoControl(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned);

USHORT READ_REGISTER_USHORT(volatile USHORT* reg);
void WRITE_REGISTER_USHORT(volatile USHORT* reg, USHORT value);
