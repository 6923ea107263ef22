// The one process clock behind Sleep, GetTickCount, timers, wait timeouts, the
// local and system time and the CRT time(). bench.ini [clock] sets it:
//   rate       = 20                     virtual seconds per real second (default 1)
//   start_tick = 4294967196             GetTickCount value at process start
//   start_time = 2026-03-01 08:00:00    local wall time at process start (or unix seconds)
//   timezone   = CST-8                  the device's zone as a TZ value (default: the host's)
// so that tests of 30 s ... 300 s behaviour run in a few real seconds. A rate
// change while running continues from the current virtual time.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::clock
{

// Virtual milliseconds since the process started plus start_tick (not wrapped).
std::uint64_t TickMs();
// Virtual wall-clock time, milliseconds since 1970-01-01 UTC.
std::int64_t UnixTimeMs();
// The same, async-signal-safe (no lock, no allocation): from the clock's state
// as last read under its lock and the monotonic clock, for a crash report.
std::int64_t UnixTimeMsSignalSafe();
// Sleeps for a span of virtual time; Sleep(0) yields.
void SleepMs(std::uint32_t ms);
// The real-time point at which `ms` virtual milliseconds from now will have
// passed at the current rate (for condition waits).
std::chrono::steady_clock::time_point RealDeadline(std::uint32_t ms);
double Rate();
// Moves this process's virtual clock forward by `ms` at once (tests: a 300 s
// timer without waiting 300 s), then wakes every virtual-time wait under way
// (SleepMs and the waits registered below) earliest deadline first, so each one
// rechecks its deadline against the moved clock, and calls the listener, which
// wakes the loops so that they look at their timers again. A change of rate
// wakes them the same way (WakeTimedWaits).
void AdvanceMs(std::uint64_t ms);
void SetAdvanceListener(void (*listener)());

// A timed wait of another module that must end when an advance passes its
// deadline, and look at it again when the rate changes. `wake` is called from
// the advancing thread while the clock's waiter list is locked: register and
// remove with the waiter's own mutex released, and let `wake` take only that
// mutex (to notify its condition variable). WaitEpoch closes the gap between a
// waiter's reading of the clock and its wait: read it before the clock, and end
// the wait when it has moved (it moves before any waiter is woken).
using AdvanceWakeFn = void (*)(void* context);
std::uint64_t AddAdvanceWaiter(std::uint64_t deadlineTick, AdvanceWakeFn wake, void* context);
void RemoveAdvanceWaiter(std::uint64_t id);

// Counts the moments every timed wait must compute its deadline again: each
// advance, each new bench.ini (a new rate) and each switch of image.
std::uint64_t WaitEpoch();
// Whether WakeTimedWaits is sure to run at every change of bench.ini (the file's
// folder is watched): a timed wait may then sleep until its deadline. Otherwise
// it looks at the clock again every so often (a rate change is seen there).
bool RateChangesNotified();
// Wakes every timed wait (SleepMs, the registered waiters, the listener) to look
// at its deadline again: bench.ini changed, or the process moved to another image.
void WakeTimedWaits();

} // namespace platform::clock
