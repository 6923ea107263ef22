// Condition waits measured on the virtual clock. The wait is cut into short real
// slices and the virtual time is read again after each, so a rate change in
// bench.ini during a long wait still ends it at the right virtual moment. A timed
// wait registers with the clock, so AdvanceMs wakes it to recheck its deadline.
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
    // The clock calls the waker under its waiter list lock; the waker takes only
    // our mutex, so registration and removal happen with our mutex released.
    struct Wake {
        std::condition_variable* cv;
        std::mutex* mutex;
    } wake{&cv, lock.mutex()};
    const std::uint64_t waiterId = clock::AddAdvanceWaiter(
        end,
        [](void* context) {
            auto* w = static_cast<Wake*>(context);
            std::lock_guard<std::mutex> guard(*w->mutex);
            w->cv->notify_all();
        },
        &wake);
    lock.lock();
    bool result = true;
    while (!pred()) {
        lock.unlock();
        const std::uint64_t now = clock::TickMs();
        auto deadline = std::chrono::steady_clock::now() + kWaitSlice;
        if (now < end) deadline = std::min(deadline, clock::RealDeadline(static_cast<std::uint32_t>(end - now)));
        lock.lock();
        if (now >= end) {
            result = pred();
            break;
        }
        cv.wait_until(lock, deadline, pred);
    }
    lock.unlock();
    clock::RemoveAdvanceWaiter(waiterId);
    lock.lock();
    return result || pred();
}

}  // namespace platform
