// Window DCs over the window layer's backing store: origin, clip, paint and release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gdi/ClientDC.h"
#include "platform/gdi/GdiQt.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/WindowSurface.h"

namespace
{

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
    QRegion clip{10, 20, 20, 30}; // the visible left half of a 40 x 30 client area

    FakeWindows() { store.fill(0xFFFFFFFFu); }
    HWND HandleOf(CWnd* w) override { return w == wnd ? window : nullptr; }
    bool Acquire(HWND hwnd, SurfaceKind kind, WindowSurface& s, PAINTSTRUCT* ps) override
    {
        if (hwnd != window) return false;
        acquired.emplace_back(hwnd, kind);
        s.image = &store;
        s.origin = QPoint(10, 20);
        s.clip = clip;
        if (ps) ps->rcPaint = RECT{0, 0, 40, 30};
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
    EXPECT_EQ(windows.store.pixel(30, 20), 0xFFFFFFFFu); // covered by the sibling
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

// Thin lines of every style, raster operation and background mode, along rows,
// columns and slopes, in and out of the store, through clips of no, one and
// several rectangles: the pixels a step-by-step walk of each line puts (each
// pixel held against the clip, the style's runs counted from the line's first
// pixel on through the next line of the same path).
TEST_F(SurfaceTest, ThinLinesPutThePixelsOfAStepByStepWalkThroughTheClip)
{
    struct Style {
        int pen;
        std::vector<int> runs; // on, off, on, ...; empty: solid
    };
    const Style styles[] = {{PS_SOLID, {}},
                            {PS_DASH, {18, 6}},
                            {PS_DOT, {3, 3}},
                            {PS_DASHDOT, {9, 6, 3, 6}},
                            {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}}};
    // Client coordinates; each path's lines drawn from one MoveTo on.
    const std::vector<std::vector<POINT>> paths = {
        {{0, 5}, {39, 5}},                            // right, across the clip's edge
        {{38, 12}, {-15, 12}},                        // left, out of the store
        {{4, -25}, {4, 70}},                          // down, through the store's top and bottom
        {{17, 29}, {17, 0}},                          // up
        {{-12, 0}, {130, 0}},                         // right along the client's top row, beyond the store
        {{3, 3}, {30, 27}},                           // a slope
        {{25, 2}, {19, 28}},                          // a steep one
        {{1, 8}, {35, 8}, {35, 20}, {2, 20}, {2, 9}}, // a path: the style runs on
        {{5, 100}, {60, 100}},                        // a row below the store
        {{-11, 10}, {-11, 25}},                       // a column left of it
    };
    const QRegion clips[] = {
        QRegion(10, 20, 20, 30),                          // one rectangle
        QRegion(0, 0, 100, 80),                           // the whole store
        QRegion(10, 20, 12, 8) + QRegion(26, 30, 14, 15), // two apart
        QRegion(12, 22, 30, 3) + QRegion(12, 25, 9, 20),  // an L
        QRegion(),                                        // nothing
    };
    const QRgb paper = 0xFF204060u;
    const COLORREF ink = RGB(0xF0, 0x80, 0x10), gap = RGB(0x0A, 0xB0, 0xC0);
    auto pixelOf = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    int cases = 0;
    for (const QRegion& clip : clips)
        for (const Style& style : styles)
            for (const int rop : {R2_COPYPEN, R2_XORPEN})
                for (const int mode : {OPAQUE, TRANSPARENT}) {
                    windows.clip = clip;
                    windows.store.fill(paper);
                    {
                        CClientDC dc(windows.wnd);
                        CPen pen(style.pen, 1, ink);
                        CPen* old = dc.SelectObject(&pen);
                        dc.SetROP2(rop);
                        dc.SetBkMode(mode);
                        dc.SetBkColor(gap);
                        for (const std::vector<POINT>& path : paths) {
                            dc.MoveTo(path[0]);
                            for (std::size_t i = 1; i < path.size(); ++i)
                                dc.LineTo(path[i]);
                        }
                        dc.SelectObject(old);
                    }
                    QImage expected(windows.store.size(), QImage::Format_RGB32);
                    expected.fill(paper);
                    auto put = [&](int x, int y, COLORREF c) {
                        const int ix = x + 10, iy = y + 20;
                        if (!expected.rect().contains(ix, iy) || !clip.contains(QPoint(ix, iy))) return;
                        const QRgb p = pixelOf(c), d = expected.pixel(ix, iy);
                        expected.setPixel(ix, iy, rop == R2_COPYPEN ? p : (0xFF000000u | ((p ^ d) & 0xFFFFFFu)));
                    };
                    int period = 0;
                    for (int run : style.runs)
                        period += run;
                    for (const std::vector<POINT>& path : paths) {
                        int step = 0; // a MoveTo starts the style again
                        for (std::size_t k = 1; k < path.size(); ++k) {
                            const POINT a = path[k - 1], b = path[k];
                            const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
                            const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
                            int err = dx - dy, x = a.x, y = a.y;
                            for (int i = 0; i < std::max(dx, dy); ++i, ++step) {
                                bool on = true;
                                if (period > 0) {
                                    int pos = step % period;
                                    for (int run : style.runs) {
                                        if (pos < run) break;
                                        pos -= run;
                                        on = !on;
                                    }
                                }
                                if (on)
                                    put(x, y, ink);
                                else if (mode == OPAQUE)
                                    put(x, y, gap);
                                const int e2 = 2 * err;
                                if (e2 > -dy) {
                                    err -= dy;
                                    x += sx;
                                }
                                if (e2 < dx) {
                                    err += dx;
                                    y += sy;
                                }
                            }
                        }
                    }
                    ++cases;
                    for (int y = 0; y < expected.height(); ++y)
                        for (int x = 0; x < expected.width(); ++x)
                            if (windows.store.pixel(x, y) != expected.pixel(x, y)) {
                                ADD_FAILURE()
                                    << "clip " << clip.rectCount() << " rectangles at " << clip.boundingRect().x()
                                    << "," << clip.boundingRect().y() << ", pen style " << style.pen << ", rop " << rop
                                    << ", mode " << mode << ": pixel " << x << "," << y << " is " << std::hex
                                    << windows.store.pixel(x, y) << " instead of " << expected.pixel(x, y);
                                return;
                            }
                }
    EXPECT_EQ(cases, 5 * 5 * 2 * 2);
}

} // namespace
