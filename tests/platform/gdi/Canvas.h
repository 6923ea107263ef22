// A memory DC on a fresh bitmap, filled with one colour, whose pixels the tests read.
#pragma once

#include <QImage>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiQt.h"

namespace gditest
{

constexpr COLORREF kPaper = RGB(255, 255, 255);

struct Canvas {
    Canvas(int w, int h, COLORREF paper = kPaper)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bitmap);
        RECT all{0, 0, w, h};
        dc.FillSolidRect(&all, paper);
        dc.SetBkColor(RGB(255, 255, 255));
    }
    ~Canvas() { dc.SelectObject(old); }

    QImage Image() const { return platform::gdi::ImageOf(bitmap); }
    COLORREF At(int x, int y) const { return platform::gdi::ColorOf(Image().pixel(x, y)); }
    // Pixels differing from `paper` inside the image.
    int Count(COLORREF paper = kPaper) const
    {
        const QImage img = Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += platform::gdi::ColorOf(img.pixel(x, y)) != paper;
        return n;
    }
    // Bounding box (right/bottom exclusive) of pixels differing from `paper`; empty when none.
    RECT Ink(COLORREF paper = kPaper) const
    {
        const QImage img = Image();
        RECT r{img.width(), img.height(), 0, 0};
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (platform::gdi::ColorOf(img.pixel(x, y)) != paper) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r.right > r.left ? r : RECT{0, 0, 0, 0};
    }

    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

} // namespace gditest
