// Qt-side access to GDI objects, for the window layer and for tests.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>

#include "platform/base/Win32Types.h"
#include "platform/gdi/GdiTypes.h"

namespace platform::gdi
{

// Registers the bundled faces by file with QFontDatabase: "宋体" -> AR PL UMing CN,
// "黑体" -> WenQuanYi Micro Hei, "Arial" -> Liberation Sans. Call once on the UI
// thread after the QGuiApplication exists (drawing also calls it on first use).
// FALSE when no face file could be registered.
bool RegisterBundledFonts();

// The Qt font a Qt widget should use for an HFONT: the resolved face at the same
// em size and weight as our own text drawing. A default QFont for a bad handle.
QFont QtFontOf(HFONT font);

// A copy of a bitmap's pixels (Format_RGB32, or ARGB32_Premultiplied for bitmaps
// made from PNG data); a null image for a bad handle.
QImage ImageOf(HBITMAP bitmap);

// A region's area in its own coordinates (empty for a bad handle).
QRegion RegionOf(HRGN rgn);
// A region handed to a window with SetWindowRgn belongs to the window: while it
// does, DeleteObject refuses it (FALSE), so a program's stray delete cannot take
// the window's shape away. The window gives it back before deleting it.
void SetRegionOwnedByWindow(HRGN rgn, bool owned);

// QImage pixel (0xAARRGGBB) <-> COLORREF (0x00BBGGRR).
inline QRgb PixelOf(COLORREF c)
{
    return 0xFF000000u | (static_cast<QRgb>(GetRValue(c)) << 16) | (static_cast<QRgb>(GetGValue(c)) << 8) |
           GetBValue(c);
}
inline COLORREF ColorOf(QRgb p)
{
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

} // namespace platform::gdi
