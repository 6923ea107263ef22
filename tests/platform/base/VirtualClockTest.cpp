#include <gtest/gtest.h>

#include <chrono>

#include "platform/base/VirtualClock.h"
#include "tests/support/TempImage.h"

TEST(VirtualClock, RateMakesVirtualSleepShortInRealTime)
{
    r8test::TempImage image;
    image.SetBench("clock", "rate", "20");
    auto t0 = platform::clock::TickMs();
    auto real0 = std::chrono::steady_clock::now();
    platform::clock::SleepMs(1000);
    auto real = std::chrono::steady_clock::now() - real0;
    auto virt = platform::clock::TickMs() - t0;
    EXPECT_GE(virt, 1000u);
    EXPECT_LT(real, std::chrono::milliseconds(600));
    image.SetBench("clock", "rate", "1");
}
