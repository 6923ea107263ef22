// "errorLog.txt": the stamp's form, the frame records in blocks of 256 and the
// end record, the 1 MiB limit (looked at once per crash), and the program's
// folder made again when gone.
#include "launcher/ErrorLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempImage.h"

namespace
{

const char* kLog = "Flash Disk/V8Uzoz/errorLog.txt";

// A stack of `g_depth` frames 0x1000, 0x1001, ...; every request is recorded.
ULONG g_depth = 0;
std::vector<std::pair<ULONG, DWORD>> g_requests; // (max frames, skip)

ULONG FakeStack(HANDLE, ULONG maxFrames, CallSnapshot* frames, DWORD, DWORD skip)
{
    g_requests.emplace_back(maxFrames, skip);
    ULONG n = 0;
    while (n < maxFrames && skip + n < g_depth) {
        frames[n].dwReturnAddr = 0x1000 + skip + n;
        ++n;
    }
    return n;
}

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r8test::WriteHostFile(m_image.Host("Flash Disk/V8Uzoz/Deep/Deeper/.keep"), "");
        setenv("R8_CE_PATH", "\\Flash Disk\\V8Uzoz\\R8Main.exe", 1);
        ASSERT_TRUE(PrepareErrorLog());
    }
    std::string Log() const { return r8test::ReadHostFile(m_image.Host(kLog)); }

    r8test::TempImage m_image;
};

} // namespace

TEST(ErrorLogStamp, NoFieldIsPadded)
{
    SYSTEMTIME t{};
    t.wYear = 2017;
    t.wMonth = 6;
    t.wDay = 6;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 7;
    char out[64];
    std::size_t n = FormatErrorLogStamp(t, out, sizeof out);
    EXPECT_EQ(std::string(out, n), "  2017-6-6 9:5 7");
}

TEST_F(ErrorLog, FramesComeInBlocksOf256ThenTheEndRecord)
{
    const struct {
        ULONG depth;
        std::vector<DWORD> skips;
    } cases[] = {{300, {0, 256}}, {256, {0, 256}}, {3, {0}}, {0, {0}}};
    for (const auto& c : cases) {
        std::filesystem::remove(m_image.Host(kLog));
        g_depth = c.depth;
        g_requests.clear();
        EXPECT_EQ(WriteCrashRecords(FakeStack), c.depth);
        std::vector<DWORD> skips;
        for (auto& [max, skip] : g_requests) {
            EXPECT_EQ(max, 256u);
            skips.push_back(skip);
        }
        EXPECT_EQ(skips, c.skips) << c.depth;
        const std::string log = Log();
        EXPECT_EQ(CountOf(log, "EX:0x"), static_cast<int>(c.depth));
        EXPECT_EQ(CountOf(log, "-----------core dump end-----------  "), 1);
        EXPECT_EQ(CountOf(log, "\r\n"), static_cast<int>(2 * c.depth + 1));
        if (c.depth) {
            // Innermost first, lower-case hexadecimal without leading zeros, the
            // frame's own line end, then the stamp and CR LF.
            EXPECT_EQ(log.rfind("EX:0x1000\r\n  ", 0), 0u) << log.substr(0, 40);
            if (c.depth == 300) {
                EXPECT_NE(log.find("EX:0x112b\r\n  "), std::string::npos);
            }
        }
    }
}

TEST_F(ErrorLog, ALogOverOneMebibyteStartsAgain)
{
    const struct {
        std::size_t size;
        bool kept;
    } cases[] = {{1048576, true}, {1048577, false}};
    for (const auto& c : cases) {
        r8test::WriteHostFile(m_image.Host(kLog), std::string(c.size, 'x'));
        AppendErrorLog("EX:0xabc\r\n");
        const std::string log = Log();
        EXPECT_EQ(log.size() > c.size, c.kept) << c.size;
        EXPECT_EQ(log.find("EX:0xabc\r\n  "), c.kept ? c.size : 0u) << c.size;
    }
}

// The limit is looked at once, before a crash's first record: a log that the
// crash's own records push past it keeps the whole report, innermost frame first.
TEST_F(ErrorLog, ACrashWritesItsWholeReportWhereTheLimitSentItBeforeItsFirstRecord)
{
    const struct {
        std::size_t size;
        ULONG depth;
        bool kept;
    } cases[] = {
        {kErrorLogLimit - 10, 3, true},   // the first record takes it past the limit
        {kErrorLogLimit - 10, 300, true}, // and the next block of frames too
        {kErrorLogLimit, 3, true},
        {kErrorLogLimit + 1, 3, false},
    };
    for (const auto& c : cases) {
        const std::string old(c.size, 'x');
        r8test::WriteHostFile(m_image.Host(kLog), old);
        g_depth = c.depth;
        g_requests.clear();
        EXPECT_EQ(WriteCrashRecords(FakeStack), c.depth);
        const std::string log = Log();
        const std::size_t start = c.kept ? old.size() : 0;
        ASSERT_GE(log.size(), start) << c.size;
        EXPECT_EQ(log.compare(0, start, old, 0, start), 0) << c.size;
        const std::string report = log.substr(start);
        EXPECT_EQ(report.rfind("EX:0x1000\r\n  ", 0), 0u) << c.size << ": " << report.substr(0, 40);
        EXPECT_EQ(CountOf(report, "EX:0x"), static_cast<int>(c.depth)) << c.size;
        EXPECT_EQ(CountOf(report, "-----------core dump end-----------  "), 1) << c.size;
        EXPECT_EQ(CountOf(report, "\r\n"), static_cast<int>(2 * c.depth + 1)) << c.size;
    }
}

TEST_F(ErrorLog, AMissingProgramFolderIsMadeAgain)
{
    setenv("R8_CE_PATH", "\\Flash Disk\\V8Uzoz\\Deep\\Deeper\\R8Main.exe", 1);
    ASSERT_TRUE(PrepareErrorLog());
    std::filesystem::remove_all(m_image.Host("Flash Disk/V8Uzoz/Deep"));
    AppendErrorLog(kCoreDumpEnd);
    EXPECT_EQ(r8test::ReadHostFile(m_image.Host("Flash Disk/V8Uzoz/Deep/Deeper/errorLog.txt"))
                  .rfind("-----------core dump end-----------  ", 0),
              0u);
}
