#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/threads/Clock.h"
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
