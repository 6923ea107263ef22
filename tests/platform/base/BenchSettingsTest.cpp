#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "tests/support/TempImage.h"

TEST(BenchSettings, ParsesSectionsKeysCaseInsensitivelyAndSkipsComments)
{
    auto s = platform::bench::Parse("; comment\n[Battery]\nReading = 2100\r\n# x\n[clock]\nrate=20\nbroken line\n=5\n");
    EXPECT_EQ(s["battery"]["reading"], "2100");
    EXPECT_EQ(s["clock"]["rate"], "20");
    EXPECT_EQ(s["clock"].size(), 1u);
}

// Several values from one look at the file give what reading each alone gives.
TEST(BenchSettings, ValuesOfASectionAreThoseReadOneByOne)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host(".platform/bench.ini"),
                          "[Screen]\nWidth = 800\nheight=0x1E0\nempty =\nword = abc\nsigned = -12 px\n");
    const auto screen = platform::bench::Section("screen");
    for (const char* key : {"width", "Height", "empty", "word", "signed", "missing"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(platform::bench::ValueOf(screen, key, "fallback"), platform::bench::Get("screen", key, "fallback"));
        EXPECT_EQ(platform::bench::IntOf(screen, key, -7), platform::bench::GetInt("screen", key, -7));
    }
    EXPECT_EQ(platform::bench::IntOf(screen, "width", -7), 800);
    EXPECT_EQ(platform::bench::IntOf(screen, "height", -7), 480);
    EXPECT_EQ(platform::bench::IntOf(screen, "word", -7), -7);
    EXPECT_EQ(platform::bench::IntOf(screen, "signed", -7), -12);
    const auto none = platform::bench::Section("no such section");
    EXPECT_EQ(platform::bench::ValueOf(none, "width", "fallback"), "fallback");
    EXPECT_EQ(platform::bench::IntOf(none, "width", 640), 640);
}

TEST(BenchSettings, SetIsVisibleAtOnceAndKeepsOtherLines)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host(".platform/bench.ini"),
                          "# keep me\n[battery]\nreading = 1\n[screen]\nwidth = 640\n");
    EXPECT_EQ(platform::bench::GetInt("battery", "reading", -1), 1);
    platform::bench::Set("battery", "reading", "2200");
    platform::bench::Set("card", "present", "0");
    EXPECT_EQ(platform::bench::GetInt("battery", "reading", -1), 2200);
    EXPECT_FALSE(platform::bench::GetBool("card", "present", true));
    std::string text = r8test::ReadHostFile(image.Host(".platform/bench.ini"));
    EXPECT_NE(text.find("# keep me"), std::string::npos);
    EXPECT_NE(text.find("width = 640"), std::string::npos);
}

TEST(BenchSettings, ChangesMadeOutsideAreReread)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host(".platform/bench.ini"), "[battery]\nreading = 1\n");
    EXPECT_EQ(platform::bench::GetInt("battery", "reading", -1), 1);
    auto gen = platform::bench::Generation();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    r8test::WriteHostFile(image.Host(".platform/bench.ini"), "[battery]\nreading = 22\n");
    // The size changed, so the next look after the throttle picks it up.
    for (int i = 0; i < 200 && platform::bench::GetInt("battery", "reading", -1) != 22; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(platform::bench::GetInt("battery", "reading", -1), 22);
    EXPECT_GT(platform::bench::Generation(), gen);
}

// Writers replace the file by renaming a new one over it; a replacement of the
// same size within one tick of the file system's clock is a change all the same.
TEST(BenchSettings, AReplacementOfTheSameSizeAndTimeIsReread)
{
    r8test::TempImage image;
    const std::string path = image.Host(".platform/bench.ini");
    r8test::WriteHostFile(path, "[battery]\nreading = 1\n");
    EXPECT_EQ(platform::bench::GetInt("battery", "reading", -1), 1);
    const auto stamp = std::filesystem::last_write_time(path);
    r8test::WriteHostFile(path + ".new", "[battery]\nreading = 2\n");
    std::filesystem::last_write_time(path + ".new", stamp);
    std::filesystem::rename(path + ".new", path);
    for (int i = 0; i < 200 && platform::bench::GetInt("battery", "reading", -1) != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(platform::bench::GetInt("battery", "reading", -1), 2);
}

// A read that follows a write made outside sees it at once, without waiting for
// the process's watching thread: also when the image's file was looked at before
// it was written (as a fresh image is while it is filled) and when a rewrite in
// place keeps the size and the time stamp.
TEST(BenchSettings, AReadRightAfterAWriteSeesIt)
{
    struct Case {
        const char* name;
        bool renamed;
        bool sameStamp;
    };
    const Case cases[] = {
        {"written in place", false, false},
        {"written in place, same size and time stamp", false, true},
        {"renamed over", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r8test::TempImage image;
        const std::string path = image.Host(".platform/bench.ini");
        ASSERT_EQ(platform::bench::GetInt("t", "v", -1), -1);
        // Two digits throughout: every version of the file has the same size.
        for (int v = 10; v < 40; ++v) {
            const std::string text = "[t]\nv = " + std::to_string(v) + "\n";
            const bool existed = std::filesystem::exists(path);
            const auto stamp = existed ? std::filesystem::last_write_time(path) : std::filesystem::file_time_type{};
            if (c.renamed) {
                r8test::WriteHostFile(path + ".new", text);
                std::filesystem::rename(path + ".new", path);
            } else {
                r8test::WriteHostFile(path, text);
                if (c.sameStamp && existed) std::filesystem::last_write_time(path, stamp);
            }
            ASSERT_EQ(platform::bench::GetInt("t", "v", -1), v);
        }
    }
}

namespace
{

// Waits (on the settings' own change notice) until `key` of [t] reads `wanted`;
// gives up after many changes or a long while so a fault fails instead of hanging.
long long AwaitValue(const char* key, long long wanted)
{
    auto generation = platform::bench::Generation();
    for (int i = 0; i < 100 && platform::bench::GetInt("t", key, -1) != wanted; ++i)
        generation = platform::bench::WaitForChange(generation, std::chrono::seconds(1));
    return platform::bench::GetInt("t", key, -1);
}

} // namespace

// Other writers replace the file or rewrite it in place while threads of the
// process read it: every value is taken, none goes back to an older one.
TEST(BenchSettings, ReadersFollowEveryChangeWhileTheFileIsRewritten)
{
    r8test::TempImage image;
    const std::string path = image.Host(".platform/bench.ini");
    r8test::WriteHostFile(path, "[t]\nv = 0\n");
    ASSERT_EQ(platform::bench::GetInt("t", "v", -1), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> backwards{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            long long last = 0;
            while (!stop.load()) {
                // A rewrite in place is seen half done at times (the key missing): no value.
                const long long v = platform::bench::GetInt("t", "v", -1);
                if (v >= 0 && v < last) ++backwards;
                last = std::max(last, v);
                platform::bench::Generation();
            }
        });
    for (int i = 1; i <= 40; ++i) {
        const std::string text = "[t]\nv = " + std::to_string(i) + "\n";
        if (i % 2) {
            r8test::WriteHostFile(path + ".new", text);
            std::filesystem::rename(path + ".new", path);
        } else {
            r8test::WriteHostFile(path, text);
        }
        ASSERT_EQ(AwaitValue("v", i), i);
    }
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(backwards.load(), 0);
}

// The settings folder of an image may be made after the first look (a fresh
// image); the file written into it then is taken without anyone asking again.
TEST(BenchSettings, AFolderMadeAfterTheFirstLookIsFollowed)
{
    r8test::TempImage image;
    const std::string folder = image.Host(".platform");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(platform::bench::GetInt("t", "w", -1), -1);
    r8test::WriteHostFile(folder + "/bench.ini", "[t]\nw = 5\n");
    EXPECT_EQ(AwaitValue("w", 5), 5);
    r8test::WriteHostFile(folder + "/bench.ini", "[t]\nw = 6\n");
    EXPECT_EQ(AwaitValue("w", 6), 6);
}

// A waiter for a change ends when told to stop, without a change.
TEST(BenchSettings, AWaitForAChangeEndsWhenStopped)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host(".platform/bench.ini"), "[t]\nv = 1\n");
    const auto generation = platform::bench::Generation();
    std::atomic<bool> stop{false};
    std::uint64_t answered = 0;
    std::thread waiter([&] { answered = platform::bench::WaitForChange(generation, std::chrono::hours(1), &stop); });
    stop = true;
    platform::bench::WakeWaiters();
    waiter.join();
    EXPECT_EQ(answered, generation);
}
