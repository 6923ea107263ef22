// Internal: the state behind an HDC and the rasteriser that draws through it.
//
// Pixels are written straight into a 32-bit QImage (a memory DC's bitmap or a
// window's backing store lent by the window layer), inside a clip given in image
// coordinates. Axis-aligned shapes, thin and wide lines and raster operations are
// our own code so that every pixel is predictable; only ellipses, glyphs and
// smooth scaling go through QPainter, always into a coverage mask first (aliased,
// thresholded) so raster operations and clipping stay ours. A glyph's mask is
// drawn once and kept as runs of pixels (FontFace::Runs).
#pragma once

#include <QImage>
#include <QRegion>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdi/GdiObjectTable.h"
#include "platform/gdi/WindowSurface.h"

namespace platform::gdi
{

template <class T> struct Selected {
    HGDIOBJ handle = nullptr;
    std::shared_ptr<T> data;
};

struct DcState {
    Selected<PenData> pen;
    Selected<BrushData> brush;
    Selected<FontData> font;
    Selected<BitmapData> bitmap; // memory DCs only
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    POINT position{0, 0};
    int styleStep = 0; // where a styled pen's pattern continues
};

class DeviceContext
{
public:
    enum class Kind { Memory, Window, Surface };

    DeviceContext(Kind kind, HWND hwnd = nullptr, SurfaceKind surfaceKind = SurfaceKind::Client);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    HDC handle = nullptr;
    const Kind kind;
    const HWND hwnd;
    const SurfaceKind surfaceKind;
    // The window layer lent the surface and wants it back (ReleaseDC, EndPaint).
    bool lent = false;
    DcState state;

    // Window and surface DCs: the image the DC draws on.
    void SetSurface(const WindowSurface& surface);
    QImage* Image() const { return m_image; }
    QPoint Origin() const { return m_origin; }

    HGDIOBJ Select(HGDIOBJ object);
    HGDIOBJ Current(UINT type) const;
    int Save();
    bool Restore(int savedDC);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const POINT* points, int count);
    void Rectangle(RECT r);
    void Ellipse(RECT r);
    // Fills ignore the raster operation, as brush fills do on the original.
    void Fill(const RECT& r, COLORREF color);
    void Frame(const RECT& r, COLORREF color);
    void FillRegion(const QRegion& region, COLORREF color);
    void Edge(RECT& r, UINT edge, UINT flags);
    bool TextOut(int x, int y, std::u16string_view text);
    int DrawText(std::u16string_view text, RECT& r, UINT format);
    bool TextExtent(std::u16string_view text, SIZE& size);
    bool TextMetrics(TEXTMETRIC& tm);
    bool BitBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy);
    void DrawScaled(const QImage& image, const RECT& dest);

private:
    void UseBitmap(const Selected<BitmapData>& bitmap);
    // Before drawing or being read: the surface's underlay, skipped when
    // `opaque` (device coordinates) covers the whole clip.
    void Underlay(const QRect* opaque = nullptr) const;
    void SetClip(QImage* image, QPoint origin, const QRegion& clip);
    std::shared_ptr<const FontFace> Face();
    // Device coordinates; `limit` (device coordinates) narrows the clip further.
    void FillDevice(QRect r, QRgb color, int rop, const QRect* limit = nullptr);
    // `stride`: the image's pixels a row.
    void Plot(QRgb* bits, qsizetype stride, int x, int y, QRgb color, int rop);
    void ApplyMask(const QImage& mask, QPoint topLeft, QRgb color, int rop, const QRect* limit = nullptr);
    // What a thin line draws with (the image, the pen, the gaps), taken once
    // for all the segments of a polyline; false when nothing is drawn.
    struct LineInk;
    bool TakeLineInk(LineInk& ink);
    void ThinLine(const LineInk& ink, QPoint a, QPoint b);
    void ThinLine(QPoint a, QPoint b);
    void WidePolyline(const std::vector<QPoint>& points);
    void DrawTextLine(int x, int y, std::u16string_view text, int underline, const QRect* limit);
    QRect DeviceClipBounds() const { return m_clipBounds.translated(-m_origin); }

    QImage* m_image = nullptr;
    QPoint m_origin;
    std::vector<QRect> m_clip; // image coordinates
    QRect m_clipBounds;
    std::vector<DcState> m_saved;
    mutable std::function<void(bool)> m_underlay;
};

HDC RegisterDC(std::unique_ptr<DeviceContext> dc);
DeviceContext* LookupDC(HDC hdc);
// Removes and destroys the DC; FALSE for an unknown handle.
bool DestroyDC(HDC hdc);
void SetDcDeletedHook(void (*hook)(HDC));

} // namespace platform::gdi
