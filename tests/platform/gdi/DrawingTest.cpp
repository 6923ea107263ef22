// Lines, rectangles, raster operations, blits, regions and edges, pixel by pixel.
#include <gtest/gtest.h>

#include <vector>

#include "Canvas.h"

using gditest::Canvas;
using gditest::kPaper;

namespace
{

constexpr COLORREF kInk = RGB(0x10, 0x80, 0xF0); // distinct channels: a swap shows

struct LineCase {
    const char* name;
    POINT from, to;
    // Expected count of pixels differing from the paper after the line is drawn.
    int pixels;
};

class LineToTest : public testing::TestWithParam<LineCase>
{
};

// The end point is excluded: (5,10) to (15,10) inks x 5..14, 10 pixels; the steep case follows its
// major axis, 25-5 = 20 pixels.
TEST_P(LineToTest, DrawsFromStartAndLeavesTheEndPixel)
{
    const LineCase& c = GetParam();
    Canvas canvas(40, 40);
    CPen pen(PS_SOLID, 1, kInk);
    CPen* old = canvas.dc.SelectObject(&pen);
    canvas.dc.MoveTo(c.from);
    canvas.dc.LineTo(c.to);
    // The original pen goes back before the local pen is destroyed at scope end.
    canvas.dc.SelectObject(old);

    EXPECT_EQ(canvas.At(c.from.x, c.from.y), kInk);
    EXPECT_EQ(canvas.At(c.to.x, c.to.y), kPaper);
    EXPECT_EQ(canvas.Count(), c.pixels);
    // The current position moves to the end point.
    EXPECT_EQ(canvas.dc.MoveTo(0, 0).x, c.to.x);
}

INSTANTIATE_TEST_SUITE_P(Directions, LineToTest,
                         testing::Values(LineCase{"right", {5, 10}, {15, 10}, 10},
                                         LineCase{"left", {15, 10}, {5, 10}, 10}, LineCase{"down", {7, 3}, {7, 30}, 27},
                                         LineCase{"up", {7, 30}, {7, 3}, 27},
                                         LineCase{"diagonal", {2, 2}, {12, 12}, 10},
                                         LineCase{"steep", {20, 5}, {23, 25}, 20}),
                         [](const auto& info) { return info.param.name; });

// Pen width 0 counts as one pixel; wider pens spread symmetrically across the line, so width 3
// inks rows 19..21.
TEST(Lines, WidthZeroAndOneDrawOnePixelWideThreeDrawsThreeRows)
{
    struct Case {
        int width;
        int rows;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{5, 5}}) {
        Canvas canvas(40, 40);
        CPen pen(PS_SOLID, c.width, kInk);
        canvas.dc.SelectObject(&pen);
        canvas.dc.MoveTo(10, 20);
        canvas.dc.LineTo(30, 20);
        // The stock pen replaces the local one before it is destroyed at the end of the iteration.
        canvas.dc.SelectStockObject(BLACK_PEN);
        int rows = 0;
        // Counts inked rows in column 20, the thickness of the horizontal line.
        for (int y = 0; y < 40; ++y)
            rows += canvas.At(20, y) == kInk;
        EXPECT_EQ(rows, c.rows) << "width " << c.width;
        EXPECT_EQ(canvas.At(20, 20), kInk) << "width " << c.width; // centred on the line
    }
}

TEST(Lines, DefaultPenIsOnePixelBlack)
{
    Canvas canvas(20, 20);
    canvas.dc.MoveTo(2, 5);
    canvas.dc.LineTo(12, 5);
    EXPECT_EQ(canvas.At(2, 5), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Count(), 10);
}

TEST(Lines, PolylineDrawsEachVertexOnceAndExcludesTheLastPoint)
{
    // Black paper with a white pen under XOR: a pixel drawn once turns white, and one drawn twice
    // is black again.
    Canvas canvas(30, 30, RGB(0, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    canvas.dc.SelectObject(&pen);
    // XOR shows a pixel drawn twice as untouched.
    canvas.dc.SetROP2(R2_XORPEN);
    // Three segments of 18 pixels each; shared corners are drawn once because each segment
    // excludes its end, and the final point (2,20) is not drawn, giving 54.
    const POINT pts[] = {{2, 2}, {20, 2}, {20, 20}, {2, 20}};
    canvas.dc.Polyline(pts, 4);
    canvas.dc.SelectStockObject(BLACK_PEN);
    EXPECT_EQ(canvas.At(20, 2), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(20, 20), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(2, 20), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), 18 * 3);
}

// The dot pattern is runs of 3 pixels on and 3 off, so x / 3 even means ink; only OPAQUE mode
// paints the gaps with the background colour.
TEST(Lines, DottedPenAlternatesRunsAndFillsGapsOnlyWhenOpaque)
{
    for (int mode : {OPAQUE, TRANSPARENT}) {
        Canvas canvas(40, 5);
        CPen pen(PS_DOT, 1, kInk);
        canvas.dc.SelectObject(&pen);
        canvas.dc.SetBkMode(mode);
        canvas.dc.SetBkColor(RGB(0, 0xFF, 0));
        canvas.dc.MoveTo(0, 2);
        canvas.dc.LineTo(12, 2);
        canvas.dc.SelectStockObject(BLACK_PEN);
        const COLORREF gap = mode == OPAQUE ? RGB(0, 0xFF, 0) : kPaper;
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(canvas.At(x, 2), (x / 3) % 2 == 0 ? kInk : gap) << "x " << x << " mode " << mode;
    }
}

// Right and bottom are exclusive, so {0,0,10,10} covers x and y 0..9, 100 pixels.
TEST(Rects, FillRectFillsExactlyTheRectangleWithoutRightAndBottom)
{
    Canvas canvas(20, 20);
    CBrush brush(kInk);
    RECT r{0, 0, 10, 10};
    canvas.dc.FillRect(&r, &brush);
    EXPECT_EQ(canvas.Count(), 100);
    EXPECT_EQ(canvas.At(9, 9), kInk);
    EXPECT_EQ(canvas.At(10, 9), kPaper);
    EXPECT_EQ(canvas.At(9, 10), kPaper);
    EXPECT_EQ(canvas.Image().pixel(0, 0), 0xFF1080F0u); // 0x00BBGGRR in, 0xAARRGGBB out
}

TEST(Rects, FillSolidRectFillsAndBecomesTheBackgroundColour)
{
    Canvas canvas(20, 20);
    // Arguments are x, y, width, height: 5 by 6 is 30 pixels, with the bottom at 4 + 6 = 10.
    canvas.dc.FillSolidRect(3, 4, 5, 6, RGB(1, 2, 3));
    EXPECT_EQ(canvas.Count(), 30);
    EXPECT_EQ(canvas.Ink().left, 3);
    EXPECT_EQ(canvas.Ink().bottom, 10);
    EXPECT_EQ(canvas.At(3, 4), RGB(1, 2, 3));
    EXPECT_EQ(canvas.dc.GetBkColor(), RGB(1, 2, 3));
}

// Rectangle(5,5,15,12) frames x 5..14 and y 5..11 with the pen, then fills the inside with the
// selected brush.
TEST(Rects, RectangleFramesWithThePenAndFillsWithTheBrush)
{
    struct Case {
        const char* name;
        int stockBrush; // -1: a red brush
        COLORREF inside;
    };
    // NULL_BRUSH leaves the interior untouched, so the paper shows through.
    for (const Case c : {Case{"brush", -1, RGB(255, 0, 0)}, Case{"hollow", NULL_BRUSH, kPaper}}) {
        Canvas canvas(30, 30);
        CPen pen(PS_SOLID, 1, kInk);
        CBrush red(RGB(255, 0, 0));
        canvas.dc.SelectObject(&pen);
        if (c.stockBrush < 0)
            canvas.dc.SelectObject(&red);
        else
            canvas.dc.SelectStockObject(c.stockBrush);
        canvas.dc.Rectangle(5, 5, 15, 12);
        // Stock objects are selected before the local pen and brush go out of scope.
        canvas.dc.SelectStockObject(BLACK_PEN);
        canvas.dc.SelectStockObject(WHITE_BRUSH);
        for (int x = 5; x < 15; ++x) {
            EXPECT_EQ(canvas.At(x, 5), kInk) << c.name;
            EXPECT_EQ(canvas.At(x, 11), kInk) << c.name;
        }
        for (int y = 5; y < 12; ++y) {
            EXPECT_EQ(canvas.At(5, y), kInk) << c.name;
            EXPECT_EQ(canvas.At(14, y), kInk) << c.name;
        }
        EXPECT_EQ(canvas.At(6, 6), c.inside) << c.name;
        EXPECT_EQ(canvas.At(13, 10), c.inside) << c.name;
        const RECT ink = canvas.Ink();
        EXPECT_EQ(ink.right, 15) << c.name;
        EXPECT_EQ(ink.bottom, 12) << c.name;
    }
}

// A 3-pixel frame fills x 5..7 inward, so the ink is 15×15 minus the 9×9 hole, 144 pixels.
TEST(Rects, WidePenLiesInsideTheBox)
{
    Canvas canvas(30, 30);
    CPen pen(PS_SOLID, 3, kInk);
    canvas.dc.SelectObject(&pen);
    canvas.dc.SelectStockObject(NULL_BRUSH);
    canvas.dc.Rectangle(5, 5, 20, 20);
    canvas.dc.SelectStockObject(BLACK_PEN);
    const RECT ink = canvas.Ink();
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.right, 20);
    EXPECT_EQ(canvas.At(7, 10), kInk);
    EXPECT_EQ(canvas.At(8, 10), kPaper);
    EXPECT_EQ(canvas.Count(), 15 * 15 - 9 * 9);
}

// Top and bottom rows are 10 pixels each, and the sides add the 4 rows between them, 28 in all.
TEST(Rects, FrameRectDrawsOnePixelFrame)
{
    Canvas canvas(20, 20);
    CBrush brush(kInk);
    RECT r{2, 3, 12, 9};
    canvas.dc.FrameRect(&r, &brush);
    EXPECT_EQ(canvas.Count(), 2 * 10 + 2 * 4);
    EXPECT_EQ(canvas.At(11, 8), kInk);
    EXPECT_EQ(canvas.At(3, 4), kPaper);
}

// No pen is selected, so the default black pen draws the outline around the red fill.
TEST(Rects, EllipseStaysInsideItsBox)
{
    Canvas canvas(40, 40);
    CBrush brush(RGB(255, 0, 0));
    canvas.dc.SelectObject(&brush);
    canvas.dc.Ellipse(5, 8, 35, 28);
    canvas.dc.SelectStockObject(WHITE_BRUSH);
    const RECT ink = canvas.Ink();
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 8);
    EXPECT_LE(ink.right, 35);
    EXPECT_LE(ink.bottom, 28);
    EXPECT_EQ(canvas.At(20, 18), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(20, 8), RGB(0, 0, 0)); // the outline's top
    EXPECT_EQ(canvas.At(5, 8), kPaper);        // corners stay outside
}

// XOR with the same pen twice must return every pixel exactly, whatever colours lie under it.
TEST(Xor, CrossHairDrawnTwiceRestoresThePictureBitExactly)
{
    Canvas canvas(64, 48);
    // A picture to restore: stripes of distinct colours.
    for (int i = 0; i < 8; ++i)
        canvas.dc.FillSolidRect(i * 8, 0, 8, 48, RGB(i * 30, 255 - i * 20, i * 7));
    const QImage before = canvas.Image();
    CPen pen(PS_SOLID, 1, RGB(0x0F, 0xF0, 0x3C));
    canvas.dc.SelectObject(&pen);
    canvas.dc.SetROP2(R2_XORPEN);
    auto crossHair = [&] {
        canvas.dc.MoveTo(0, 20);
        canvas.dc.LineTo(64, 20);
        canvas.dc.MoveTo(30, 0);
        canvas.dc.LineTo(30, 48);
    };
    crossHair();
    const QRgb under = before.pixel(10, 20);
    // The pen's RGB(0x0F,0xF0,0x3C) is 0x0FF03C in QRgb order, so each channel of the stripe is
    // flipped by it and alpha stays opaque.
    EXPECT_EQ(canvas.Image().pixel(10, 20), 0xFF000000u | ((under ^ 0x0FF03Cu) & 0xFFFFFFu));
    crossHair();
    EXPECT_EQ(canvas.Image(), before);
    // Back in copy mode the pen colour is written as is.
    canvas.dc.SetROP2(R2_COPYPEN);
    canvas.dc.MoveTo(0, 5);
    canvas.dc.LineTo(3, 5);
    EXPECT_EQ(canvas.At(1, 5), RGB(0x0F, 0xF0, 0x3C));
    canvas.dc.SelectStockObject(BLACK_PEN);
}

TEST(Blit, CopiesTheSourceRectangleToTheDestinationPosition)
{
    Canvas src(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            src.dc.FillSolidRect(x, y, 1, 1, RGB(x * 16, y * 16, 0x55));
    Canvas dest(32, 32);
    // Source (3,7) lands at (10,12), so destination (14,15) holds source (7,10); 5×4 gives 20
    // pixels.
    ASSERT_TRUE(dest.dc.BitBlt(10, 12, 5, 4, &src.dc, 3, 7, SRCCOPY));
    EXPECT_EQ(dest.Count(), 20);
    EXPECT_EQ(dest.At(10, 12), RGB(3 * 16, 7 * 16, 0x55));
    EXPECT_EQ(dest.At(14, 15), RGB(7 * 16, 10 * 16, 0x55));
    EXPECT_EQ(dest.At(15, 15), kPaper);
    EXPECT_EQ(dest.At(14, 16), kPaper);
}

TEST(Blit, SourcePixelsOutsideTheBitmapLeaveTheDestination)
{
    Canvas src(4, 4, RGB(9, 9, 9));
    Canvas dest(16, 16);
    // From (2,2) only a 2×2 area of the 4×4 source exists, so just 4 destination pixels change.
    dest.dc.BitBlt(0, 0, 10, 10, &src.dc, 2, 2, SRCCOPY);
    EXPECT_EQ(dest.Count(), 4);
}

TEST(Blit, OverlappingCopyWithinOneBitmapReadsTheOriginalPixels)
{
    Canvas canvas(20, 4);
    for (int x = 0; x < 10; ++x)
        canvas.dc.FillSolidRect(x, 0, 1, 4, RGB(x * 20, 0, 0));
    // Copying right by 3 within the same row would smear the first columns forward if pixels were
    // read after being overwritten; each column must keep its original colour.
    canvas.dc.BitBlt(3, 0, 10, 4, &canvas.dc, 0, 0, SRCCOPY);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(canvas.At(x + 3, 1), RGB(x * 20, 0, 0)) << x;
}

TEST(Blit, OtherRasterOperationsAreRefused)
{
    Canvas a(4, 4), b(4, 4);
    // Only SRCCOPY is expected to succeed; this raster code must return false.
    EXPECT_FALSE(a.dc.BitBlt(0, 0, 4, 4, &b.dc, 0, 0, 0x00EE0086));
}

TEST(Regions, UnionOfTwoRectanglesExcludesRightAndBottomEdges)
{
    // The battery outline: body and terminal.
    CRgn body, tip, outline;
    body.CreateRectRgn(0, 4, 21, 47);
    tip.CreateRectRgn(6, 0, 15, 4);
    outline.CreateRectRgn(0, 0, 0, 0);
    // The union is not a single rectangle, hence COMPLEXREGION.
    EXPECT_EQ(outline.CombineRgn(&body, &tip, RGN_OR), COMPLEXREGION);
    struct Probe {
        int x, y;
        BOOL inside;
    };
    // Right and bottom edges are exclusive: x 21 and y 47 fall outside the body, x 15 outside the
    // tip.
    for (const Probe p : {Probe{0, 4, TRUE}, Probe{20, 46, TRUE}, Probe{21, 10, FALSE}, Probe{10, 47, FALSE},
                          Probe{6, 0, TRUE}, Probe{15, 0, FALSE}, Probe{5, 3, FALSE}})
        EXPECT_EQ(outline.PtInRegion(p.x, p.y), p.inside) << p.x << "," << p.y;
    RECT box;
    outline.GetRgnBox(&box);
    EXPECT_EQ(box.right, 21);
    EXPECT_EQ(box.bottom, 47);

    Canvas canvas(30, 50);
    CBrush brush(kInk);
    canvas.dc.FillRgn(&outline, &brush);
    // Body 21×43 plus tip 9×4 pixels.
    EXPECT_EQ(canvas.Count(), 21 * 43 + 9 * 4);
}

TEST(Edges, SunkenInnerDrawsDarkTopLeftAndLightBottomRight)
{
    Canvas canvas(20, 20);
    RECT r{2, 2, 12, 10};
    // The frame is one pixel wide, 2×10 + 2×6 = 32 pixels: top and left take the dark shadow,
    // bottom and right the light colour, and the top-right corner goes to the right edge.
    canvas.dc.DrawEdge(&r, BDR_SUNKENINNER, BF_RECT);
    EXPECT_EQ(canvas.At(2, 2), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas.At(5, 2), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas.At(2, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas.At(11, 5), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas.At(5, 9), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas.At(11, 2), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas.At(3, 3), kPaper);
    EXPECT_EQ(canvas.Count(), 2 * 10 + 2 * 6);
}

TEST(SysColors, DeviceSchemeValues)
{
    struct Case {
        int index;
        COLORREF color;
    };
    // Indexes outside the table, -1 and 99, give 0.
    for (const Case c :
         {Case{COLOR_WINDOW, RGB(255, 255, 255)}, Case{COLOR_WINDOWTEXT, RGB(0, 0, 0)},
          Case{COLOR_HIGHLIGHT, RGB(0, 0, 128)}, Case{COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
          Case{COLOR_BTNFACE, RGB(192, 192, 192)}, Case{COLOR_3DSHADOW, RGB(128, 128, 128)},
          Case{COLOR_3DHILIGHT, RGB(255, 255, 255)}, Case{COLOR_3DDKSHADOW, RGB(0, 0, 0)}, Case{-1, 0}, Case{99, 0}})
        EXPECT_EQ(GetSysColor(c.index), c.color) << c.index;
}

TEST(State, RestoreDcBringsBackObjectsAndColours)
{
    Canvas canvas(10, 10);
    CPen pen(PS_SOLID, 1, kInk);
    // The saved level records the state before the pen, text colour and background mode change.
    const int level = canvas.dc.SaveDC();
    canvas.dc.SelectObject(&pen);
    canvas.dc.SetTextColor(RGB(1, 2, 3));
    canvas.dc.SetBkMode(TRANSPARENT);
    EXPECT_TRUE(canvas.dc.RestoreDC(level));
    EXPECT_EQ(canvas.dc.GetCurrentPen()->GetSafeHandle(), ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(canvas.dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(canvas.dc.GetCurrentBitmap()->GetSafeHandle(), canvas.bitmap.GetSafeHandle());
    // The only saved state was consumed by the restore above, so restoring again fails.
    EXPECT_FALSE(canvas.dc.RestoreDC(-1));
}

} // namespace
