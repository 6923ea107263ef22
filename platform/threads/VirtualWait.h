// Condition waits measured on the virtual clock. The wait is cut into short real
// slices and the virtual time is read again after each, so a rate change in
// bench.ini during a long wait still ends it at the right virtual moment.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/VirtualClock.h"
#include "platform/base/Win32Types.h"

namespace platform {

inline constexpr std::chrono::milliseconds kWaitSlice{100};

// Waits until pred() holds or `timeoutMs` virtual milliseconds have passed
// (INFINITE: no limit). Returns pred(). `lock` holds the mutex of `cv`.
template <class Pred>
bool WaitVirtual(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD timeoutMs, Pred pred)
{
    if (pred()) return true;
    if (timeoutMs == INFINITE) {
        cv.wait(lock, pred);
        return true;
    }
    if (timeoutMs == 0) return false;
    // The clock has its own lock and may look at bench.ini: never read it while
    // holding the caller's lock, so posters and setters are not held up.
    lock.unlock();
    const std::uint64_t end = clock::TickMs() + timeoutMs;
    lock.lock();
    while (!pred()) {
        lock.unlock();
        const std::uint64_t now = clock::TickMs();
        auto deadline = std::chrono::steady_clock::now() + kWaitSlice;
        if (now < end) deadline = std::min(deadline, clock::RealDeadline(static_cast<std::uint32_t>(end - now)));
        lock.lock();
        if (now >= end) return pred();
        cv.wait_until(lock, deadline, pred);
    }
    return true;
}

}  // namespace platform
