// System facts and the debug output: the screen size the programs lay out for,
// the memory figures, and OutputDebugString into the image's debug log.
// All of it works during static initialisation, before any Qt object exists.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/Win32Types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXEDGE 45
#define SM_CYEDGE 46

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad; // percent in use
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

// SM_CXSCREEN / SM_CYSCREEN: bench.ini [screen] width / height (640 x 480 when
// absent or not a positive number), read at each call; the frame metrics match
// what the window system draws. Other indexes give 0.
int GetSystemMetrics(int index);

// From /proc/meminfo: physical = MemTotal / MemAvailable, page file = swap,
// virtual = physical + swap. Bytes; a figure beyond what a SIZE_T holds reads
// as the most it holds (a 32-bit build on a machine of 4 GiB or more).
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// Appends the text, as UTF-8 and exactly as given (no line end added), to the
// image's ".platform/debug.log" with one write, so programs of the image can share
// the log. Never shown on the screen; nothing is written without an image.
void OutputDebugString(LPCTSTR text);

namespace platform
{

// The figures of GlobalMemoryStatus from the text of /proc/meminfo, each held
// to `most`: a figure above it reads as `most`, so available never exceeds
// total. The load is the share in use of the whole figures.
void MemoryStatusFromMeminfo(std::string_view meminfo, std::uint64_t most, MEMORYSTATUS& status);

// The same log for the layer's own notes and for console output the system
// sends there. Never pass secrets.
void AppendDebugLog(std::string_view utf8);

} // namespace platform
