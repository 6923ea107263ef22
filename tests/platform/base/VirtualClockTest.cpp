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
        while (platform::clock::Rate() != std::stod(rate))
            std::this_thread::yield();
        platform::clock::AdvanceMs(3);
    }
    stop.store(true);
    for (auto& t : readers)
        t.join();
    image.SetBench("clock", "rate", "1");
    EXPECT_EQ(backwards.load(), 0);
}

// A thread's tick is kept between messages while the clock cannot have moved
// past it: a tick read never lags behind the clock read under its lock (the wall
// time, which moves with it), on several threads at once, while the rate swings
// between a tick every microsecond and one every two milliseconds.
TEST(VirtualClock, AKeptTickNeverLagsTheClock)
{
    r8test::TempImage image;
    // The wall time and the tick are the same virtual time from other starts.
    const std::int64_t offset = platform::clock::UnixTimeMs() - static_cast<std::int64_t>(platform::clock::TickMs());
    std::atomic<bool> stop{false};
    std::atomic<int> lagging{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::int64_t before = platform::clock::UnixTimeMs() - offset;
                const std::int64_t tick = static_cast<std::int64_t>(platform::clock::TickMs());
                // One for the rounding of each side.
                if (tick < before - 2) lagging.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    }
    const char* rates[] = {"1000", "0.5", "1", "50"};
    for (int round = 0; round < 8; ++round) {
        const std::string rate = rates[round % 4];
        image.SetBench("clock", "rate", rate);
        while (platform::clock::Rate() != std::stod(rate))
            std::this_thread::yield();
        const long until = reads.load() + 20000;
        while (reads.load() < until)
            std::this_thread::yield();
        platform::clock::AdvanceMs(7);
    }
    stop.store(true);
    for (auto& t : readers)
        t.join();
    image.SetBench("clock", "rate", "1");
    EXPECT_EQ(lagging.load(), 0);
}
