#include <gtest/gtest.h>

#include <string>

#include "platform/base/LastError.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/SystemInfo.h"
#include "tests/support/TempImage.h"

namespace {
// Programs size their globals before main, before any image or Qt object.
const int g_widthBeforeMain = GetSystemMetrics(SM_CXSCREEN);
}  // namespace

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

class ScreenMetrics : public testing::TestWithParam<ScreenCase> {};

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
    EXPECT_EQ(status.dwTotalVirtual, status.dwTotalPhys + status.dwTotalPageFile);
}

TEST(SystemInfo, LocalAllocZeroesOnRequestAndRefusesMovableBlocks)
{
    auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(LocalFree(p), nullptr);
    EXPECT_EQ(LocalAlloc(0x0002, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}
