#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/base/BenchSettings.h"
#include "tests/support/TempImage.h"

TEST(BenchSettings, ParsesSectionsKeysCaseInsensitivelyAndSkipsComments)
{
    auto s = platform::bench::Parse("; comment\n[Battery]\nReading = 2100\r\n# x\n[clock]\nrate=20\nbroken line\n=5\n");
    EXPECT_EQ(s["battery"]["reading"], "2100");
    EXPECT_EQ(s["clock"]["rate"], "20");
    EXPECT_EQ(s["clock"].size(), 1u);
}

TEST(BenchSettings, SetIsVisibleAtOnceAndKeepsOtherLines)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host(".platform/bench.ini"), "# keep me\n[battery]\nreading = 1\n[screen]\nwidth = 640\n");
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
