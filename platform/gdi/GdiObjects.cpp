// The object calls of Gdi.h: pens, brushes, fonts, bitmaps, regions, system
// colours, and the Qt-side accessors of GdiQt.h.
#include <algorithm>
#include <cstring>

#include "platform/base/LastError.h"
#include "platform/gdi/DibReader.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjectTable.h"
#include "platform/gdi/GdiQt.h"
#include "platform/resources/Resources.h"

using namespace platform::gdi;

namespace
{

// Widths beyond any screen are clamped so shape arithmetic cannot overflow.
constexpr int kMaxPenWidth = 4096;
// A compatible bitmap larger than this is refused as out of memory.
constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;

int RegionType(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRect RectOf(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

HBITMAP RegisterBitmap(QImage image)
{
    if (image.isNull()) return nullptr;
    return static_cast<HBITMAP>(RegisterObject(std::make_shared<BitmapData>(std::move(image))));
}

} // namespace

HPEN CreatePen(int style, int width, COLORREF color)
{
    LOGPEN pen{static_cast<UINT>(style), {std::clamp(width, 0, kMaxPenWidth), 0}, color};
    return CreatePenIndirect(&pen);
}

HPEN CreatePenIndirect(const LOGPEN* logPen)
{
    if (!logPen || logPen->lopnStyle > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGPEN pen = *logPen;
    pen.lopnWidth.x = std::clamp<LONG>(pen.lopnWidth.x, 0, kMaxPenWidth);
    return static_cast<HPEN>(RegisterObject(std::make_shared<PenData>(pen)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    LOGBRUSH brush{BS_SOLID, color, 0};
    return CreateBrushIndirect(&brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush)
{
    // Solid and hollow brushes are what the programs make.
    if (!logBrush || (logBrush->lbStyle != BS_SOLID && logBrush->lbStyle != BS_NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBRUSH>(RegisterObject(std::make_shared<BrushData>(*logBrush)));
}

HFONT CreateFontIndirect(const LOGFONT* logFont)
{
    if (!logFont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONT lf = *logFont;
    lf.lfFaceName[LF_FACESIZE - 1] = 0; // a full-width face name without terminator stays inside
    return static_cast<HFONT>(RegisterObject(std::make_shared<FontData>(lf)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCTSTR face)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    for (int i = 0; face && i < LF_FACESIZE - 1 && face[i]; ++i)
        lf.lfFaceName[i] = face[i];
    return CreateFontIndirect(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    // A zero size gives a 1 x 1 bitmap, as on the original.
    if (width <= 0 || height <= 0) width = height = 1;
    if (static_cast<long long>(width) * height > kMaxBitmapPixels || width > 32767 || height > 32767) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Black, so a surface composed of strips shows no stale memory where nothing was drawn.
    image.fill(0xFF000000u);
    return RegisterBitmap(std::move(image));
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCTSTR name)
{
    HMODULE module = instance ? instance : AfxGetResourceHandle();
    HRSRC res = FindResource(module, name, RT_BITMAP);
    if (!res) return nullptr;
    HGLOBAL data = LoadResource(module, res);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) return nullptr;
    HBITMAP bitmap = platform::CreateBitmapFromDib(bytes, SizeofResource(module, res));
    if (!bitmap) SetLastError(ERROR_INVALID_DATA);
    return bitmap;
}

HGDIOBJ GetStockObject(int index)
{
    return StockObject(index);
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (auto region = LookupObjectAs<RgnData>(object, OBJ_REGION); region && region->ownedByWindow.load()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!object || !UnregisterObject(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer)
{
    auto data = LookupObject(object);
    if (!data || size < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto copy = [&](const auto& value) {
        const int n = static_cast<int>(sizeof(value));
        if (!buffer) return n;
        const int count = std::min(size, n);
        std::memcpy(buffer, &value, static_cast<std::size_t>(count));
        return count;
    };
    switch (data->type) {
    case OBJ_PEN:
        return copy(static_cast<const PenData&>(*data).logPen);
    case OBJ_BRUSH:
        return copy(static_cast<const BrushData&>(*data).logBrush);
    case OBJ_FONT:
        return copy(static_cast<const FontData&>(*data).logFont);
    case OBJ_BITMAP: {
        const QImage& image = static_cast<const BitmapData&>(*data).image;
        const BITMAP bm{0, image.width(), image.height(), image.width() * 4, 1, 32, nullptr};
        return copy(bm);
    }
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ object)
{
    auto data = LookupObject(object);
    return data ? data->type : 0;
}

// ---- Regions ------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return static_cast<HRGN>(RegisterObject(std::make_shared<RgnData>(QRegion(RectOf(left, top, right, bottom)))));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    auto d = LookupObjectAs<RgnData>(dest, OBJ_REGION);
    auto a = LookupObjectAs<RgnData>(src1, OBJ_REGION);
    auto b = mode == RGN_COPY ? a : LookupObjectAs<RgnData>(src2, OBJ_REGION);
    if (!d || !a || !b) return RGN_ERROR;
    switch (mode) {
    case RGN_AND:
        d->region = a->region & b->region;
        break;
    case RGN_OR:
        d->region = a->region | b->region;
        break;
    case RGN_XOR:
        d->region = a->region ^ b->region;
        break;
    case RGN_DIFF:
        d->region = a->region - b->region;
        break;
    case RGN_COPY:
        d->region = a->region;
        break;
    default:
        return RGN_ERROR;
    }
    return RegionType(d->region);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    auto r = LookupObjectAs<RgnData>(rgn, OBJ_REGION);
    if (!r) return FALSE;
    r->region = QRegion(RectOf(left, top, right, bottom));
    return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    auto r = LookupObjectAs<RgnData>(rgn, OBJ_REGION);
    if (!r) return RGN_ERROR;
    r->region.translate(dx, dy);
    return RegionType(r->region);
}

int GetRgnBox(HRGN rgn, LPRECT rect)
{
    auto r = LookupObjectAs<RgnData>(rgn, OBJ_REGION);
    if (!r || !rect) return RGN_ERROR;
    const QRect box = r->region.boundingRect();
    *rect = r->region.isEmpty() ? RECT{0, 0, 0, 0}
                                : RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return RegionType(r->region);
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    auto r = LookupObjectAs<RgnData>(rgn, OBJ_REGION);
    return r && r->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto ra = LookupObjectAs<RgnData>(a, OBJ_REGION);
    auto rb = LookupObjectAs<RgnData>(b, OBJ_REGION);
    return ra && rb && ra->region == rb->region ? TRUE : FALSE;
}

// ---- System colours -------------------------------------------------------------------------

COLORREF GetSysColor(int index)
{
    // The device's fixed scheme (classic light grey 3-D look).
    static const COLORREF scheme[] = {
        RGB(192, 192, 192), // COLOR_SCROLLBAR
        RGB(0, 128, 128),   // COLOR_BACKGROUND
        RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
        RGB(128, 128, 128), // COLOR_INACTIVECAPTION
        RGB(192, 192, 192), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0),       // COLOR_WINDOWFRAME
        RGB(0, 0, 0),       // COLOR_MENUTEXT
        RGB(0, 0, 0),       // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(192, 192, 192), // COLOR_ACTIVEBORDER
        RGB(192, 192, 192), // COLOR_INACTIVEBORDER
        RGB(128, 128, 128), // COLOR_APPWORKSPACE
        RGB(0, 0, 128),     // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0),       // COLOR_BTNTEXT
        RGB(192, 192, 192), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(0, 0, 0),       // COLOR_3DDKSHADOW
        RGB(192, 192, 192), // COLOR_3DLIGHT
        RGB(0, 0, 0),       // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
    };
    if (index < 0 || index >= static_cast<int>(std::size(scheme))) return 0;
    return scheme[index];
}

// ---- Layer extras ----------------------------------------------------------------------------

HBITMAP platform::CreateBitmapFromDib(const void* data, std::size_t size)
{
    return RegisterBitmap(DecodeDib(data, size));
}

HBITMAP platform::CreateBitmapFromImageData(const void* data, std::size_t size)
{
    if (!data || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
    QImage image = QImage::fromData(static_cast<const uchar*>(data), static_cast<int>(size));
    if (image.isNull() || static_cast<long long>(image.width()) * image.height() > kMaxBitmapPixels) return nullptr;
    return RegisterBitmap(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

int platform::GdiObjectCount(DWORD objType)
{
    return LiveObjectCount(objType);
}

QFont platform::gdi::QtFontOf(HFONT font)
{
    auto data = LookupObjectAs<FontData>(font, OBJ_FONT);
    return data ? FontFace::QtFont(data->logFont) : QFont();
}

QImage platform::gdi::ImageOf(HBITMAP bitmap)
{
    auto data = LookupObjectAs<BitmapData>(bitmap, OBJ_BITMAP);
    return data ? data->image.copy() : QImage();
}

QRegion platform::gdi::RegionOf(HRGN rgn)
{
    auto data = LookupObjectAs<RgnData>(rgn, OBJ_REGION);
    return data ? data->region : QRegion();
}

void platform::gdi::SetRegionOwnedByWindow(HRGN rgn, bool owned)
{
    if (auto data = LookupObjectAs<RgnData>(rgn, OBJ_REGION)) data->ownedByWindow.store(owned);
}
