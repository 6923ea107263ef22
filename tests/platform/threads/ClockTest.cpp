#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>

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
                image.SetBench("clock", "start_tick", "4294967196");  // 2^32 - 100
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

namespace {

// Advances the clock by `stepMs` until `done` is ready, with a real-time limit on
// each look; returns the number of advances it took (0 when it never ended).
// The worker may not have started its wait at the first advance, hence the loop.
template <class Future>
int AdvanceUntilDone(Future& done, std::uint64_t stepMs)
{
    for (int advances = 1; advances <= 3; ++advances) {
        platform::clock::AdvanceMs(stepMs);
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return advances;
    }
    return 0;
}

}  // namespace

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
    if (advances > 0) EXPECT_EQ(done.get(), static_cast<DWORD>(WAIT_TIMEOUT));
    else SetEvent(event);
    CloseHandle(event);
}
