#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/base/KernelObject.h"
#include "platform/base/VirtualClock.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Event.h"
#include "tests/support/TempImage.h"

TEST(Clock, SleepRunsOnVirtualTimeAtBenchRate)
{
    r8test::TempImage image;
    image.SetBench("clock", "rate", "20");
    const DWORD before = GetTickCount();
    const auto real0 = std::chrono::steady_clock::now();
    Sleep(1000);
    const auto real = std::chrono::steady_clock::now() - real0;
    const DWORD virt = GetTickCount() - before;
    image.SetBench("clock", "rate", "1");
    EXPECT_GE(virt, 1000u);
    // 50 ms at rate 20; a sleep on the host's clock would take the full second.
    EXPECT_LT(real, std::chrono::milliseconds(500));
}

TEST(Clock, GetTickCountWrapsAt2To32)
{
    // The start tick is taken when the clock first runs, so this needs a process
    // of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok;
            {
                r8test::TempImage image;
                image.SetBench("clock", "start_tick", "4294967196"); // 2^32 - 100
                image.SetBench("clock", "rate", "20");
                const DWORD before = GetTickCount();
                Sleep(300);
                const DWORD after = GetTickCount();
                // Unsigned differences across the wrap, as the keeper computes them.
                ok = before >= 4294967196u && after < 60000u && static_cast<DWORD>(after - before) >= 300u &&
                     static_cast<DWORD>(after - before) < 60000u;
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{

// Advances the clock by `stepMs` until `done` is ready, with a real-time limit on
// each look; returns the number of advances it took (0 when it never ended).
// The worker may not have started its wait at the first advance, hence the loop.
template <class Future> int AdvanceUntilDone(Future& done, std::uint64_t stepMs)
{
    for (int advances = 1; advances <= 3; ++advances) {
        platform::clock::AdvanceMs(stepMs);
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return advances;
    }
    return 0;
}

} // namespace

TEST(Clock, AdvanceEndsASleepInAnotherThread)
{
    r8test::TempImage image;
    image.SetBench("clock", "rate", "1");
    std::promise<void> started;
    auto done = std::async(std::launch::async, [&] {
        started.set_value();
        Sleep(60000);
    });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const int advances = AdvanceUntilDone(done, 60000);
    EXPECT_GE(advances, 1);
    EXPECT_LE(advances, 2);
}

TEST(Clock, AdvanceTimesOutAWaitForSingleObjectInAnotherThread)
{
    r8test::TempImage image;
    image.SetBench("clock", "rate", "1");
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    std::promise<void> started;
    auto done = std::async(std::launch::async, [&] {
        started.set_value();
        return WaitForSingleObject(event, 30000);
    });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const int advances = AdvanceUntilDone(done, 30000);
    EXPECT_GE(advances, 1);
    EXPECT_LE(advances, 2);
    if (advances > 0)
        EXPECT_EQ(done.get(), static_cast<DWORD>(WAIT_TIMEOUT));
    else
        SetEvent(event);
    CloseHandle(event);
}

namespace
{

// The times a thread of this process gave up the processor to wait (each one a
// wake-up afterwards), as the kernel counts them; -1 when it cannot be read.
long VoluntarySwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::strtol(line.c_str() + 24, nullptr, 10);
    return -1;
}

// Whether the thread is blocked (state S), from its stat line.
bool Sleeping(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

} // namespace

// A wait with nothing due sleeps: it is not woken every so often to read the
// clock. A new rate written to bench.ini during the wait still ends it when the
// waited virtual time has passed at that rate.
TEST(Clock, TimedWaitsSleepUntilDueAndFollowANewRate)
{
    r8test::TempImage image;
    image.SetBench("clock", "rate", "1");
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(never, nullptr);
    const struct {
        const char* name;
        std::function<void()> wait;
    } cases[] = {
        {"Sleep", [] { Sleep(60000); }},
        {"WaitForSingleObject", [never] { WaitForSingleObject(never, 60000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        image.SetBench("clock", "rate", "1");
        std::promise<pid_t> started;
        auto done = std::async(std::launch::async, [&] {
            started.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
            c.wait();
        });
        const pid_t thread = started.get_future().get();
        // Watched from when the wait has settled: until then the thread may block
        // on the settings' lock on its way in, and the notice of the rate written
        // above may still reach it (a new rate wakes the waits, as it must).
        // Settled is asleep with no switch for 60 ms, which a wait cut into 100 ms
        // slices can show too: the span below still sees its wakes.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        long before = -1;
        while (std::chrono::steady_clock::now() < limit) {
            if (!Sleeping(thread)) {
                std::this_thread::yield();
                continue;
            }
            const long first = VoluntarySwitches(thread);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            before = VoluntarySwitches(thread);
            if (before == first && Sleeping(thread)) break;
        }
        // The span watched: a wait cut into 100 ms slices would wake three times.
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        const long after = VoluntarySwitches(thread);
        ASSERT_GE(before, 0);
        EXPECT_LE(after - before, 1) << "woken with nothing due";
        // 60 virtual seconds at 1000 times the speed: 60 ms of real time.
        image.SetBench("clock", "rate", "1000");
        EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        done.wait();
    }
    image.SetBench("clock", "rate", "1");
    CloseHandle(never);
}
