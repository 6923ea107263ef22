#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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

// Ticks are read without the clock's lock while bench.ini stays as it was: no
// thread may see the clock go back while the rate swings between slow and fast
// and tests move it on.
TEST(VirtualClock, TicksNeverGoBackWhileTheRateChanges)
{
    r8test::TempImage image;
    std::atomic<bool> stop{false};
    std::atomic<int> backwards{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            std::uint64_t last = platform::clock::TickMs();
            while (!stop.load()) {
                const std::uint64_t now = platform::clock::TickMs();
                if (now < last) backwards.fetch_add(1);
                last = now;
            }
        });
    }
    const char* rates[] = {"1000", "1", "250", "0.5"};
    for (int round = 0; round < 12; ++round) {
        const std::string rate = rates[round % 4];
        image.SetBench("clock", "rate", rate);
        // The clock takes a new rate within a few ms of the file's change.
        while (platform::clock::Rate() != std::stod(rate)) std::this_thread::yield();
        platform::clock::AdvanceMs(3);
    }
    stop.store(true);
    for (auto& t : readers) t.join();
    image.SetBench("clock", "rate", "1");
    EXPECT_EQ(backwards.load(), 0);
}
