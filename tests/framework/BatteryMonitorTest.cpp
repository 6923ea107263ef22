// The battery monitor against scripted converter readings on a fast virtual
// clock: averaging, hysteresis, the posting pattern, low readings, rejected
// readings, and the threshold file.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/BatteryMonitor.h"
#include "platform/base/VirtualClock.h"
#include "tests/support/TempImage.h"

namespace
{

// 8-bit text as UTF-16LE bytes, without a byte-order mark.
std::string Utf16(const std::string& text)
{
    std::string bytes;
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

const float kCreatorThresholds[6] = {440, 450, 465, 480, 500, 520};

std::string Repeat(const std::string& value, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += (s.empty() ? "" : ",") + value;
    return s;
}

// Posted levels with the number of converter reads made when each was posted.
class Recorder
{
public:
    void Attach(CBatteryMonitor& monitor)
    {
        m_monitor = &monitor;
        monitor.m_postLevel = [this](int level) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_posts.emplace_back(level, m_monitor->m_nReads.load());
            m_changed.notify_all();
        };
    }
    std::vector<std::pair<int, unsigned>> WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_posts.size() >= count; });
        return m_posts;
    }

private:
    CBatteryMonitor* m_monitor = nullptr;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<int, unsigned>> m_posts;
};

class BatteryMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(image.Host("Flash Disk/V8Uzoz/Z8Urerir"));
        image.SetBench("clock", "rate", "2000");
        // The creator's thresholds, as the strength program passes them.
        r8test::WriteHostFile(ThresholdHostPath(), "440,450,465,480,500,520");
    }
    std::string ThresholdHostPath() const { return image.Host("Flash Disk/V8Uzoz/Z8Urerir/BatteryPartion.ini"); }

    // Runs a monitor from level 5 over the sequence until `count` posts arrived.
    std::vector<std::pair<int, unsigned>> Run(const std::string& sequence, std::size_t count, unsigned extraReads = 0)
    {
        image.SetBench("battery", "sequence", sequence);
        CBatteryMonitor monitor;
        Recorder recorder;
        recorder.Attach(monitor);
        monitor.LoadBatteryThresholds(kCreatorThresholds);
        EXPECT_EQ(monitor.OpenBatteryAdc(), 0);
        auto posts = recorder.WaitFor(count);
        if (extraReads) {
            unsigned until = monitor.m_nReads.load() + extraReads;
            while (monitor.m_nReads.load() < until)
                platform::clock::SleepMs(100);
            posts = recorder.WaitFor(count);
        }
        monitor.CloseAdc();
        return recorder.WaitFor(0);
    }

    r8test::TempImage image;
};

using Posts = std::vector<std::pair<int, unsigned>>;

TEST(BatteryStepLevel, HysteresisOfThreeAndOneStepAtATime)
{
    const short t[10] = {440, 450, 465, 480, 500, 520, 1000, 1000, 1000, 1000};
    struct Case {
        int level, mean, expected;
    };
    const Case cases[] = {
        {5, 470, 4}, {4, 470, 3}, {3, 470, 3}, {3, 482, 3}, {3, 483, 4}, {3, 463, 3}, {3, 462, 2},
        {0, 443, 1}, {0, 442, 0}, {5, 900, 5}, {0, 0, 0},   {6, 470, 5}, {6, 518, 5}, {1, 437, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBatteryMonitor::StepLevel(c.level, c.mean, t), c.expected) << c.level << " " << c.mean;
}

TEST_F(BatteryMonitorTest, SteadyMeanWalksDownOneStepPerCycleAndRepeatsEachChangeTwice)
{
    Posts posts = Run("470", 3, 20);
    EXPECT_EQ(posts, (Posts{{4, 50}, {3, 51}, {3, 52}}));
}

TEST_F(BatteryMonitorTest, LowReadingShowsFullAndRestartsTheAveraging)
{
    Posts posts = Run(Repeat("470", 52) + ",40,470", 7);
    EXPECT_EQ(posts, (Posts{{4, 50}, {3, 51}, {3, 52}, {5, 53}, {4, 103}, {3, 104}, {3, 105}}));
}

TEST_F(BatteryMonitorTest, SixLowReadingsInARowThenSilence)
{
    Posts posts = Run("40", 6, 10);
    EXPECT_EQ(posts, (Posts{{5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}}));
}

TEST_F(BatteryMonitorTest, ReadingFifteenAwayIsStoredSixteenAwayIsNot)
{
    // 485 is taken each second: the mean reaches T[3] + 3 = 483 with the 44th.
    EXPECT_EQ(Run(Repeat("470", 50) + ",485", 6), (Posts{{4, 50}, {3, 51}, {3, 52}, {4, 94}, {4, 95}, {4, 96}}));
    // 486 is never stored, so no cycle completes (the two repeats of 4 wait): ten
    // rejections restart the averaging and 50 readings of 486 fill it again.
    EXPECT_EQ(Run(Repeat("470", 50) + ",486", 3, 5), (Posts{{4, 50}, {4, 110}, {4, 111}}));
}

TEST_F(BatteryMonitorTest, ThresholdFile)
{
    struct Case {
        std::optional<std::string> file; // none: no file
        const char* osVersion;
        std::vector<short> expected;
        const char* rewritten; // nullptr: left as it was
    };
    const std::string wide = Utf16("100,200,300,400,500,600");
    const Case cases[] = {
        {std::nullopt, "Ver6.00-1", {430, 442, 454, 467, 479, 491}, "430,442,454,467,479,491"},
        {"1,2,3,4,5", "Ver6.00-1", {430, 442, 454, 467, 479, 491}, "430,442,454,467,479,491"},
        {"1,2,3,4,5", "Ver4.20", {440, 450, 465, 480, 500, 520}, "440,450,465,480,500,520"},
        {"100,200,300,400,500,600", "Ver6.00-1", {100, 200, 300, 400, 500, 600}, nullptr},
        {"100,,200,300,400,500,600,700", "Ver6.00-1", {100, 200, 300, 400, 500, 600}, nullptr},
        {"100.9, 200 ,300,400,500,600\r\n", "Ver6.00-1", {100, 200, 300, 400, 500, 600}, nullptr},
        {"1e9,200,300,400,500,600,700", "Ver6.00-1", {200, 300, 400, 500, 600, 700}, nullptr},
        {"-1,nan,inf,32768,abc,7x,1,2,3,4,5", "Ver6.00-1", {430, 442, 454, 467, 479, 491}, "430,442,454,467,479,491"},
        {"32767,0,1,2,3,4", "Ver6.00-1", {32767, 0, 1, 2, 3, 4}, nullptr},
        // UTF-16LE, with or without a byte-order mark or a stray last byte, is
        // read and kept; defaults are written back as 8-bit text.
        {wide, "Ver6.00-1", {100, 200, 300, 400, 500, 600}, nullptr},
        {"\xFF\xFE" + wide, "Ver6.00-1", {100, 200, 300, 400, 500, 600}, nullptr},
        {wide + "7", "Ver6.00-1", {100, 200, 300, 400, 500, 600}, nullptr},
        {Utf16("1,2,3"), "Ver6.00-1", {430, 442, 454, 467, 479, 491}, "430,442,454,467,479,491"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(ThresholdHostPath());
        if (c.file) r8test::WriteHostFile(ThresholdHostPath(), *c.file);
        image.SetBench("system", "os_version", c.osVersion);
        CBatteryMonitor monitor;
        monitor.LoadBatteryThresholds(kCreatorThresholds);
        std::vector<short> got(monitor.m_nThresholds, monitor.m_nThresholds + 6);
        const std::string shown = c.file ? *c.file : "(none)";
        EXPECT_EQ(got, c.expected) << shown;
        EXPECT_EQ(r8test::ReadHostFile(ThresholdHostPath()), c.rewritten ? std::string(c.rewritten) : *c.file) << shown;
        EXPECT_EQ(monitor.m_nThresholds[6], 1000);
    }
}

} // namespace
