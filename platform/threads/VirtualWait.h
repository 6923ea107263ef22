// Condition waits measured on the virtual clock. A timed wait registers with the
// clock, which wakes it to recheck its deadline when the clock is advanced or
// bench.ini (its rate) changes; between those it sleeps until its deadline.
// Where a change of bench.ini is not told, the wait is cut into short real slices
// and the virtual time is read again after each, so a rate change during a long
// wait still ends it at the right virtual moment.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/VirtualClock.h"
#include "platform/base/Win32Types.h"

namespace platform
{

inline constexpr std::chrono::milliseconds kWaitSlice{100};

// The real moment by which a wait for `deadline` must read the clock again: the
// deadline itself, or a slice from now when a change of rate would not be told.
inline std::chrono::steady_clock::time_point LookAgainBy(std::chrono::steady_clock::time_point deadline)
{
    if (clock::RateChangesNotified()) return deadline;
    return std::min(deadline, std::chrono::steady_clock::now() + kWaitSlice);
}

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
        // Read before the clock: an advance or a new rate after this moves it,
        // and the wait below ends at once (the waker notifies after moving it).
        const std::uint64_t epoch = clock::WaitEpoch();
        const std::uint64_t now = clock::TickMs();
        const auto deadline = now < end ? LookAgainBy(clock::RealDeadline(static_cast<std::uint32_t>(end - now)))
                                        : std::chrono::steady_clock::now();
        lock.lock();
        if (now >= end) {
            result = pred();
            break;
        }
        cv.wait_until(lock, deadline, [&] { return pred() || clock::WaitEpoch() != epoch; });
    }
    lock.unlock();
    clock::RemoveAdvanceWaiter(waiterId);
    lock.lock();
    return result || pred();
}

} // namespace platform
