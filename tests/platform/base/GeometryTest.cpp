#include <gtest/gtest.h>

#include "platform/base/Geometry.h"

static_assert(sizeof(CRect) == sizeof(RECT) && sizeof(CPoint) == sizeof(POINT) && sizeof(CSize) == sizeof(SIZE));

TEST(CRect, EdgesAreExclusive)
{
    CRect r(10, 20, 30, 40);
    const struct {
        POINT p;
        BOOL inside;
    } cases[] = {{{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 39}, FALSE}, {{29, 40}, FALSE}, {{9, 20}, FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(r.PtInRect(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 20);
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 30));
    CRect screen(-1, -1, 641, 481); // the main dialog reaches past the screen
    EXPECT_EQ(screen.Width(), 642);
    EXPECT_FALSE(screen.IsRectEmpty());
}

TEST(CRect, IntersectUnionNormalize)
{
    CRect a(0, 0, 10, 10), b(5, 5, 20, 20), far(10, 0, 20, 10), out;
    EXPECT_TRUE(out.IntersectRect(a, b));
    EXPECT_EQ(out, CRect(5, 5, 10, 10));
    EXPECT_FALSE(out.IntersectRect(a, far)); // touching edges do not overlap
    EXPECT_TRUE(out.IsRectNull());
    EXPECT_TRUE(out.UnionRect(a, CRect())); // an empty rectangle does not count
    EXPECT_EQ(out, a);
    EXPECT_EQ(a | b, CRect(0, 0, 20, 20));
    CRect flipped(10, 10, 0, 0);
    EXPECT_TRUE(flipped.IsRectEmpty());
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, a);
    CRect moved = a;
    moved.OffsetRect(3, -2);
    moved.InflateRect(1, 2);
    EXPECT_EQ(moved, CRect(2, -4, 14, 10));
    moved.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(moved, CRect(3, -2, 11, 6));
    EXPECT_EQ(moved.TopLeft(), CPoint(3, -2));
    EXPECT_EQ(moved.BottomRight() - moved.TopLeft(), CPoint(8, 8));
}
