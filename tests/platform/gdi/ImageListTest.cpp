// The image list: pictures cut from a bitmap, drawn by index, the mask colour
// left transparent.
#include <gtest/gtest.h>

#include "Canvas.h"
#include "platform/gdi/ImageList.h"

namespace
{

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kMask = RGB(255, 0, 255);

// The 8 x 4 strip holds two 4 x 4 pictures. Add cuts it into pictures from left to right and
// returns the index of the first one added, so adding the strip a second time returns 2.
TEST(ImageList, PicturesDrawnByIndexWithTheMaskLeftOut)
{
    // Two 4 x 4 pictures side by side: blue, and green with a mask-coloured corner.
    gditest::Canvas strip(8, 4, kBlue);
    RECT green{4, 0, 8, 4};
    strip.dc.FillSolidRect(&green, kGreen);
    RECT corner{4, 0, 6, 2};
    strip.dc.FillSolidRect(&corner, kMask);

    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR | ILC_MASK, 2, 1));
    EXPECT_EQ(list.Add(&strip.bitmap, kMask), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(list.Add(&strip.bitmap, kMask), 2); // appended after the first two

    gditest::Canvas screen(10, 10, kRed);
    // Picture 1 drawn at (3,3) covers (3,3) to (6,6). Its mask-coloured 2 x 2 corner leaves (3,3)
    // and (4,4) red, (5,3) and (6,6) are green, and (7,7) lies outside the picture.
    ASSERT_TRUE(list.Draw(&screen.dc, 1, POINT{3, 3}, ILD_NORMAL));
    EXPECT_EQ(screen.At(3, 3), kRed) << "the mask colour stays transparent";
    EXPECT_EQ(screen.At(4, 4), kRed);
    EXPECT_EQ(screen.At(5, 3), kGreen);
    EXPECT_EQ(screen.At(6, 6), kGreen);
    EXPECT_EQ(screen.At(7, 7), kRed) << "nothing beyond the picture";
    EXPECT_EQ(screen.Ink(kRed).right, 7);

    // Picture 0 at the origin is entirely blue. It overwrites the pixel at (3,3) that picture 1
    // left red.
    ASSERT_TRUE(list.Draw(&screen.dc, 0, POINT{0, 0}, ILD_NORMAL));
    EXPECT_EQ(screen.At(0, 0), kBlue);
    EXPECT_EQ(screen.At(3, 3), kBlue);
}

// Add before Create, Create with zero width, a bitmap smaller than one picture, and a null bitmap
// all fail. With no pictures added, indices -1, 0 and 1 all fail to draw.
TEST(ImageList, RefusesWhatItCannotDraw)
{
    CImageList list;
    gditest::Canvas screen(4, 4, kRed);
    gditest::Canvas small(2, 2, kBlue);
    EXPECT_EQ(list.Add(&small.bitmap, kMask), -1) << "not created";
    EXPECT_FALSE(list.Create(0, 4, ILC_COLOR, 0, 0));
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR, 0, 0));
    EXPECT_EQ(list.Add(&small.bitmap, kMask), -1) << "smaller than one picture";
    EXPECT_EQ(list.Add(nullptr, kMask), -1);
    for (int index : {-1, 0, 1})
        EXPECT_FALSE(list.Draw(&screen.dc, index, POINT{0, 0}, ILD_NORMAL)) << index;
    EXPECT_EQ(screen.Count(kRed), 0);
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetImageCount(), 0);
}

} // namespace
