#include "platform/threads/Clock.h"

#include "platform/base/VirtualClock.h"

void Sleep(DWORD ms)
{
    if (ms == INFINITE) {
        for (;;)
            platform::clock::SleepMs(0x7FFFFFFF);
    }
    platform::clock::SleepMs(ms);
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(platform::clock::TickMs());
}
