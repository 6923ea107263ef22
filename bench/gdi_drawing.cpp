// A waveform frame: Polyline of 4096 points on a 640 x 400 memory bitmap, against
// QPainter's aliased polyline on the same image; and a full-screen BitBlt from a
// memory DC (the double-buffered views' paint) against QImage copying.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/gdi/WindowSurface.h"

namespace
{

constexpr int kWidth = 640, kHeight = 400, kPoints = 4096;

// Builds a decaying sine across the bitmap: x runs from 0 to 639 and y swings up to 190 about row
// 200, damped by exp(-3t). For i = 2048, t = 0.5 gives x = 319 and y = 200 + 190·sin(20)·exp(-1.5)
// ≈ 238, so every point stays inside the 400 rows.
std::vector<POINT> Trace()
{
    std::vector<POINT> pts(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double t = static_cast<double>(i) / kPoints;
        pts[i].x = static_cast<LONG>(t * (kWidth - 1));
        pts[i].y = static_cast<LONG>(kHeight / 2 + (kHeight / 2 - 10) * std::sin(t * 40) * std::exp(-3 * t));
    }
    return pts;
}

void Polyline_Gdi(benchmark::State& state)
{
    const auto pts = Trace();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    CBitmap* old = dc.SelectObject(&bmp);
    // The pen width is the benchmark argument, 1 or 2, so both widths run against the same trace.
    CPen pen(PS_SOLID, static_cast<int>(state.range(0)), RGB(0, 0xDA, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    for (auto _ : state) {
        // Clearing each iteration makes every Polyline draw onto the same black image, not over
        // earlier traces.
        dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(0, 0, 0));
        dc.Polyline(pts.data(), kPoints);
    }
    // The pen and bitmap are destroyed before the DC, being declared after it, so the DC's
    // original objects are selected back first.
    dc.SelectObject(oldPen);
    dc.SelectObject(old);
}
BENCHMARK(Polyline_Gdi)->Arg(1)->Arg(2);

void Polyline_QPainterReference(benchmark::State& state)
{
    const auto pts = Trace();
    QPolygon poly;
    for (const POINT& p : pts)
        poly << QPoint(p.x, p.y);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(0xFF000000u);
        // The painter is made inside the loop, so its setup and teardown count in each iteration,
        // as a paint would.
        QPainter p(&image);
        p.setPen(QPen(QColor(0, 0xDA, 0), static_cast<int>(state.range(0))));
        p.drawPolyline(poly);
    }
}
BENCHMARK(Polyline_QPainterReference)->Arg(1)->Arg(2);

void FullScreenBitBlt_Gdi(benchmark::State& state)
{
    QImage screen(640, 480, QImage::Format_RGB32);
    platform::gdi::WindowSurface surface{&screen, QPoint(0, 0), QRegion(screen.rect()), {}};
    CDC window;
    window.Attach(platform::gdi::CreateSurfaceDC(surface));
    CDC mem;
    mem.CreateCompatibleDC(&window);
    CBitmap bmp;
    // The memory bitmap is never drawn into: only the block copy to the surface DC is timed.
    bmp.CreateCompatibleBitmap(&window, 640, 480);
    CBitmap* old = mem.SelectObject(&bmp);
    for (auto _ : state)
        window.BitBlt(0, 0, 640, 480, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}
BENCHMARK(FullScreenBitBlt_Gdi);

void FullScreenBitBlt_QPainterReference(benchmark::State& state)
{
    QImage screen(640, 480, QImage::Format_RGB32), back(640, 480, QImage::Format_RGB32);
    back.fill(0xFF000000u);
    for (auto _ : state) {
        QPainter p(&screen);
        p.drawImage(0, 0, back);
    }
}
BENCHMARK(FullScreenBitBlt_QPainterReference);

} // namespace
