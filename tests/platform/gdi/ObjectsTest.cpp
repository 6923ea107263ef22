// GDI objects: creation before the application, selection, deletion while selected,
// handle uniqueness and live counts.
#include <gtest/gtest.h>

#include <set>

#include "Canvas.h"
#include "GdiTestMain.h"

using gditest::Canvas;

namespace
{

// g_static was built before the application existed, and measuring text then failed. Its font
// handle still exists, reports its description, gives a 22-pixel cell, and its brush fills with
// its colour.
TEST(StaticObjects, CreatedBeforeTheApplicationWorkAfterIt)
{
    const auto& s = gditest::g_static;
    ASSERT_FALSE(s.appExistedAtCreation);
    EXPECT_FALSE(s.measuredBeforeApp);
    ASSERT_NE(s.font.GetSafeHandle(), nullptr);

    LOGFONT lf{};
    ASSERT_EQ(s.font.GetLogFont(&lf), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(lf.lfHeight, 22);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string_view(lf.lfFaceName), u"\u5B8B\u4F53");

    Canvas canvas(60, 30);
    // SelectObject takes non-const pointers, hence the const_cast of the static objects.
    canvas.dc.SelectObject(const_cast<CFont*>(&s.font));
    TEXTMETRIC tm{};
    ASSERT_TRUE(canvas.dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, 22);
    RECT r{0, 0, 30, 30};
    canvas.dc.FillRect(&r, const_cast<CBrush*>(&s.brush));
    EXPECT_EQ(canvas.At(5, 5), RGB(0x12, 0x34, 0x56));
    // SYSTEM_FONT goes back in so the static font is not left selected in a canvas that is about
    // to be destroyed.
    canvas.dc.SelectStockObject(SYSTEM_FONT);
}

// In 50 rounds a brush and a pen are created and deleted. Every handle must be new to the set, so
// a deleted handle's value is never handed out again.
TEST(Handles, AreUniqueAndNeverReused)
{
    std::set<HGDIOBJ> seen;
    for (int i = 0; i < 50; ++i) {
        HBRUSH b = ::CreateSolidBrush(RGB(i, 0, 0));
        HPEN p = ::CreatePen(PS_SOLID, 1, 0);
        EXPECT_TRUE(seen.insert(b).second);
        EXPECT_TRUE(seen.insert(p).second);
        ::DeleteObject(b);
        ::DeleteObject(p);
    }
    HBRUSH stale = ::CreateSolidBrush(0);
    ::DeleteObject(stale);
    // A second DeleteObject on the same handle fails, and the dead handle has no object type.
    EXPECT_FALSE(::DeleteObject(stale));
    EXPECT_EQ(::GetObjectType(stale), 0u);
}

// For each kind, selection returns the object it replaces: first the canvas's initial object, then
// the first object. Selecting the initial one back returns the second, leaving the canvas as it
// began.
TEST(Select, ReturnsThePreviousObjectOfEachKind)
{
    Canvas canvas(10, 10);
    CPen pen1(PS_SOLID, 1, 1), pen2(PS_SOLID, 1, 2);
    CBrush brush1(1), brush2(2);
    CFont font1, font2;
    font1.CreatePointFont(96, u"\u5B8B\u4F53");
    font2.CreatePointFont(120, u"Arial");
    CBitmap bmp1, bmp2;
    bmp1.CreateCompatibleBitmap(&canvas.dc, 4, 4);
    bmp2.CreateCompatibleBitmap(&canvas.dc, 4, 4);

    struct Case {
        const char* kind;
        HGDIOBJ first, second, initial;
    };
    const Case cases[] = {
        {"pen", pen1, pen2, ::GetStockObject(BLACK_PEN)},
        {"brush", brush1, brush2, ::GetStockObject(WHITE_BRUSH)},
        {"font", font1, font2, ::GetStockObject(SYSTEM_FONT)},
        {"bitmap", bmp1, bmp2, canvas.bitmap.GetSafeHandle()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(::SelectObject(canvas.dc, c.first), c.initial) << c.kind;
        EXPECT_EQ(::SelectObject(canvas.dc, c.second), c.first) << c.kind;
        EXPECT_EQ(::SelectObject(canvas.dc, c.initial), c.second) << c.kind;
    }
    // The wrapper returned is the object that owns the handle.
    CPen* old = canvas.dc.SelectObject(&pen1);
    EXPECT_EQ(canvas.dc.SelectObject(old), &pen1);
}

// a's bitmap is already selected in a's DC, so selecting it into b fails with null, and b keeps
// its own bitmap.
TEST(Select, ABitmapLivesInOneMemoryDcAtATime)
{
    Canvas a(4, 4), b(4, 4);
    EXPECT_EQ(b.dc.SelectObject(&a.bitmap), nullptr);
    EXPECT_EQ(b.dc.GetCurrentBitmap(), &b.bitmap);
}

// Deleting a selected pen succeeds, but the pen stays counted and still draws blue until it is
// deselected. Only then does the count drop, and the handle no longer selects.
TEST(Delete, ObjectSelectedIntoADcStaysUsableUntilDeselected)
{
    const int pensBefore = platform::GdiObjectCount(OBJ_PEN);
    Canvas canvas(20, 20);
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ old = ::SelectObject(canvas.dc, pen);
    EXPECT_EQ(platform::GdiObjectCount(OBJ_PEN), pensBefore + 1);
    EXPECT_TRUE(::DeleteObject(pen));
    canvas.dc.MoveTo(0, 3);
    canvas.dc.LineTo(5, 3);
    EXPECT_EQ(canvas.At(0, 3), RGB(0, 0, 255));
    EXPECT_EQ(platform::GdiObjectCount(OBJ_PEN), pensBefore + 1);
    EXPECT_EQ(::SelectObject(canvas.dc, old), pen);
    EXPECT_EQ(platform::GdiObjectCount(OBJ_PEN), pensBefore);
    // The handle itself died with DeleteObject.
    EXPECT_EQ(::SelectObject(canvas.dc, pen), nullptr);
}

// DeleteObject on a stock brush returns true, yet the handle keeps its brush type and
// GetStockObject still returns it.
TEST(Delete, StockObjectsSurviveDeleteObject)
{
    HGDIOBJ white = ::GetStockObject(WHITE_BRUSH);
    EXPECT_TRUE(::DeleteObject(white));
    EXPECT_EQ(::GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(::GetStockObject(WHITE_BRUSH), white);
}

// Creating again on a CBrush that already holds a brush replaces it. Four creations on two
// wrappers leave only two more live brushes, and leaving the scope restores the count.
TEST(Counts, RecreatingABrushKeepsTheCountOfLiveBrushes)
{
    // A colour-scheme switch re-creates its two brushes in place.
    const int before = platform::GdiObjectCount(OBJ_BRUSH);
    {
        CBrush back, text;
        back.CreateSolidBrush(RGB(255, 255, 255));
        text.CreateSolidBrush(RGB(0, 0, 0));
        back.CreateSolidBrush(RGB(0, 0, 0));
        text.CreateSolidBrush(RGB(255, 255, 255));
        EXPECT_EQ(platform::GdiObjectCount(OBJ_BRUSH), before + 2);
        LOGBRUSH lb{};
        back.GetLogBrush(&lb);
        EXPECT_EQ(lb.lbColor, RGB(0, 0, 0));
    }
    EXPECT_EQ(platform::GdiObjectCount(OBJ_BRUSH), before);
}

// Each Get call returns the size of its structure and the fields the object was created with.
TEST(Objects, GetObjectReportsTheDescription)
{
    CPen pen(PS_DOT, 0, RGB(1, 2, 3));
    LOGPEN lp{};
    ASSERT_EQ(pen.GetLogPen(&lp), static_cast<int>(sizeof(LOGPEN)));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));

    CBitmap bmp;
    bmp.CreateCompatibleBitmap(nullptr, 7, 5);
    BITMAP bm{};
    ASSERT_EQ(bmp.GetBitmap(&bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 5);
    // A fresh compatible bitmap is black.
    EXPECT_EQ(platform::gdi::ImageOf(bmp).pixel(3, 3), 0xFF000000u);

    LOGFONT lf{};
    lf.lfHeight = 22;
    lf.lfEscapement = 900;
    CFont font;
    font.CreateFontIndirect(&lf);
    LOGFONT back{};
    font.GetLogFont(&back);
    EXPECT_EQ(back.lfEscapement, 900);
}

// Tenths of a point become a negative height at 96 DPI. For example, 120 is 12 pt, and 12 * 96 /
// 72 = 16, giving -16; 80 gives 10.67, which rounds to -11.
TEST(Objects, PointFontHeightsFollowNinetySixDpi)
{
    struct Case {
        int tenths;
        LONG height;
    };
    for (const Case c : {Case{96, -13}, Case{120, -16}, Case{80, -11}, Case{90, -12}}) {
        CFont font;
        font.CreatePointFont(c.tenths, u"\u5B8B\u4F53");
        LOGFONT lf{};
        font.GetLogFont(&lf);
        EXPECT_EQ(lf.lfHeight, c.height) << c.tenths;
    }
}

} // namespace
