// Window DCs over the window layer's backing store: origin, clip, paint and release.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/ClientDC.h"
#include "platform/gdi/GdiQt.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/WindowSurface.h"

namespace {

using platform::gdi::SurfaceKind;
using platform::gdi::WindowSurface;

// A window layer with one window whose client area lies at (10, 20) in a 100 x 80
// backing store, covered on its right half by a sibling.
struct FakeWindows : platform::gdi::WindowSurfaceHost {
    QImage store{100, 80, QImage::Format_RGB32};
    HWND window = reinterpret_cast<HWND>(0x777000);
    CWnd* wnd = reinterpret_cast<CWnd*>(0x888000);
    std::vector<std::pair<HWND, SurfaceKind>> acquired, released;
    int began = 0;

    FakeWindows() { store.fill(0xFFFFFFFFu); }
    HWND HandleOf(CWnd* w) override { return w == wnd ? window : nullptr; }
    bool Acquire(HWND hwnd, SurfaceKind kind, WindowSurface& s, PAINTSTRUCT* ps) override
    {
        if (hwnd != window)
            return false;
        acquired.emplace_back(hwnd, kind);
        s.image = &store;
        s.origin = QPoint(10, 20);
        s.clip = QRegion(10, 20, 20, 30);  // the visible left half of a 40 x 30 client area
        if (ps)
            ps->rcPaint = RECT{0, 0, 40, 30};
        return true;
    }
    void BeganPaint(HWND, PAINTSTRUCT* ps) override
    {
        ++began;
        EXPECT_NE(ps->hdc, nullptr);
    }
    void Release(HWND hwnd, SurfaceKind kind) override { released.emplace_back(hwnd, kind); }
};

struct SurfaceTest : testing::Test {
    FakeWindows windows;
    void SetUp() override { platform::gdi::SetWindowSurfaceHost(&windows); }
    void TearDown() override { platform::gdi::SetWindowSurfaceHost(nullptr); }
};

TEST_F(SurfaceTest, PaintDcDrawsAtTheClientOriginInsideTheClip)
{
    {
        CPaintDC dc(windows.wnd);
        ASSERT_NE(dc.GetSafeHdc(), nullptr);
        EXPECT_EQ(windows.began, 1);
        EXPECT_EQ(dc.m_ps.rcPaint.right, 40);
        dc.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 255));
        EXPECT_TRUE(windows.released.empty());
    }
    ASSERT_EQ(windows.released.size(), 1u);
    EXPECT_EQ(windows.released[0].second, SurfaceKind::Paint);
    EXPECT_EQ(windows.store.pixel(10, 20), 0xFF0000FFu);
    EXPECT_EQ(windows.store.pixel(29, 49), 0xFF0000FFu);
    EXPECT_EQ(windows.store.pixel(30, 20), 0xFFFFFFFFu);  // covered by the sibling
    EXPECT_EQ(windows.store.pixel(9, 20), 0xFFFFFFFFu);
    EXPECT_EQ(windows.store.pixel(10, 19), 0xFFFFFFFFu);
}

TEST_F(SurfaceTest, ClientDcIsReleasedAndMakesCompatibleDcs)
{
    {
        CClientDC client(windows.wnd);
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(&client));
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&client, 5, 5);
        CBitmap* old = mem.SelectObject(&bmp);
        mem.FillSolidRect(0, 0, 5, 5, RGB(0xFF, 0, 0));
        client.BitBlt(1, 2, 5, 5, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
    ASSERT_EQ(windows.released.size(), 1u);
    EXPECT_EQ(windows.released[0].second, SurfaceKind::Client);
    EXPECT_EQ(windows.store.pixel(11, 22), 0xFFFF0000u);
    EXPECT_EQ(windows.store.pixel(15, 26), 0xFFFF0000u);
    EXPECT_EQ(windows.store.pixel(16, 26), 0xFFFFFFFFu);
}

TEST_F(SurfaceTest, ScreenDcWithoutAWindowStillMeasures)
{
    CClientDC screen(nullptr);
    ASSERT_NE(screen.GetSafeHdc(), nullptr);
    EXPECT_GT(screen.GetTextExtent(CString(u"\u5F3A")).cx, 0);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 96);
}

TEST_F(SurfaceTest, UnknownWindowGivesNoDc)
{
    EXPECT_EQ(::GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
    PAINTSTRUCT ps;
    EXPECT_EQ(::BeginPaint(reinterpret_cast<HWND>(0x1234), &ps), nullptr);
    EXPECT_TRUE(windows.released.empty());
}

TEST_F(SurfaceTest, WindowDcsAreNotDeletedLikeMemoryDcs)
{
    HDC hdc = ::GetDC(windows.window);
    EXPECT_FALSE(::DeleteDC(hdc));
    EXPECT_EQ(::ReleaseDC(windows.window, hdc), 1);
    EXPECT_EQ(::ReleaseDC(windows.window, hdc), 0);
    EXPECT_EQ(windows.released.size(), 1u);
}

}  // namespace
