#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/base/LastError.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/SystemInfo.h"
#include "tests/support/TempImage.h"

namespace
{
// Programs size their globals before main, before any image or Qt object.
const int g_widthBeforeMain = GetSystemMetrics(SM_CXSCREEN);
} // namespace

TEST(SystemInfo, ScreenSizeIsUsableBeforeMain)
{
    EXPECT_GT(g_widthBeforeMain, 0);
}

struct ScreenCase {
    const char* width;
    const char* height;
    int cx;
    int cy;
};

class ScreenMetrics : public testing::TestWithParam<ScreenCase>
{
};

TEST_P(ScreenMetrics, ComeFromTheBenchWithTheDeviceDefault)
{
    r8test::TempImage image;
    const auto& c = GetParam();
    if (c.width) image.SetBench("screen", "width", c.width);
    if (c.height) image.SetBench("screen", "height", c.height);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.cx);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.cy);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenMetrics,
                         testing::Values(ScreenCase{nullptr, nullptr, 640, 480}, ScreenCase{"800", "600", 800, 600},
                                         ScreenCase{"0", "-5", 640, 480}, ScreenCase{"wide", "480", 640, 480}));

TEST(SystemInfo, DebugStringsGoToTheImageLogExactly)
{
    r8test::TempImage image;
    OutputDebugString(u"first ");
    OutputDebugString(u"测试 line\r\n");
    OutputDebugString(nullptr);
    EXPECT_EQ(r8test::ReadHostFile(image.Host(".platform/debug.log")), "first 测试 line\r\n");
}

TEST(SystemInfo, MemoryFiguresAreConsistent)
{
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    // Held to what a size counts, as each figure is.
    EXPECT_EQ(status.dwTotalVirtual, std::min<std::uint64_t>(std::uint64_t{status.dwTotalPhys} + status.dwTotalPageFile,
                                                             std::numeric_limits<SIZE_T>::max()));
}

// Figures beyond what the size holds read as the most it holds, each on its
// own, so none wraps and available stays at or below total; the load comes from
// the whole figures.
struct MeminfoCase {
    const char* name;
    std::uint64_t totalKb, availKb, swapKb, swapFreeKb;
    std::uint64_t most;
    std::uint64_t totalPhys, availPhys, totalPage, availPage, totalVirtual, availVirtual;
    DWORD load;
};

TEST(SystemInfo, FiguresBeyondTheSizeReadAsTheMostItHolds)
{
    constexpr std::uint64_t k32 = 0xFFFFFFFFu;
    constexpr std::uint64_t kGiB = 1ull << 30;
    const MeminfoCase cases[] = {
        // A PC's 24 GiB seen by a 32-bit build: cut to 32 bits, available read above total.
        {"24 GiB, 32-bit", 24681996, 20547252, 0, 0, k32, k32, k32, 0, 0, k32, k32, 17},
        // A board of exactly 4 GiB: its total cut to 32 bits is 0.
        {"4 GiB, 32-bit", 4 * 1024 * 1024, 3 * 1024 * 1024, 0, 0, k32, k32, 3 * kGiB, 0, 0, k32, 3 * kGiB, 25},
        // Memory and swap each fit, their sum does not.
        {"3 + 2 GiB, 32-bit", 3 * 1024 * 1024, 1024 * 1024, 2 * 1024 * 1024, 2 * 1024 * 1024, k32, 3 * kGiB, kGiB,
         2 * kGiB, 2 * kGiB, k32, 3 * kGiB, 67},
        {"512 MiB, 32-bit", 512 * 1024, 300 * 1024, 0, 0, k32, 512ull << 20, 300ull << 20, 0, 0, 512ull << 20,
         300ull << 20, 42},
        {"24 GiB, 64-bit", 24681996, 20547252, 0, 0, UINT64_MAX, 24681996ull * 1024, 20547252ull * 1024, 0, 0,
         24681996ull * 1024, 20547252ull * 1024, 17},
    };
    for (const MeminfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.most > std::numeric_limits<SIZE_T>::max()) continue; // a 64-bit figure on a 32-bit build
        const std::string meminfo = "MemTotal:       " + std::to_string(c.totalKb) +
                                    " kB\nMemFree:         1000 kB\nMemAvailable:   " + std::to_string(c.availKb) +
                                    " kB\nSwapTotal:      " + std::to_string(c.swapKb) +
                                    " kB\nSwapFree:       " + std::to_string(c.swapFreeKb) + " kB\n";
        MEMORYSTATUS status{};
        platform::MemoryStatusFromMeminfo(meminfo, c.most, status);
        EXPECT_EQ(status.dwTotalPhys, c.totalPhys);
        EXPECT_EQ(status.dwAvailPhys, c.availPhys);
        EXPECT_EQ(status.dwTotalPageFile, c.totalPage);
        EXPECT_EQ(status.dwAvailPageFile, c.availPage);
        EXPECT_EQ(status.dwTotalVirtual, c.totalVirtual);
        EXPECT_EQ(status.dwAvailVirtual, c.availVirtual);
        EXPECT_EQ(status.dwMemoryLoad, c.load);
        EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    }
}

TEST(SystemInfo, LocalAllocZeroesOnRequestAndRefusesMovableBlocks)
{
    auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    EXPECT_EQ(LocalFree(p), nullptr);
    EXPECT_EQ(LocalAlloc(0x0002, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}
