// Sleep and GetTickCount on the process's virtual clock (platform/base/
// VirtualClock.h, bench.ini [clock]), so that the system's 30 s ... 300 s waits
// can be run fast in tests without touching the system's code.
#pragma once

#include "platform/base/Win32Types.h"

// Sleep(0) gives up the rest of the time slice; Sleep(INFINITE) never returns.
// Nothing is dispatched while sleeping: input for a sleeping UI thread waits in
// its queue, as on the device.
void Sleep(DWORD ms);
// Milliseconds of virtual uptime, starting at bench [clock] start_tick and
// wrapping at 2^32 like the device's counter.
DWORD GetTickCount();
