// The device-context calls of Gdi.h over DeviceContext.
#include <atomic>
#include <string>

#include "platform/base/LastError.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"

using platform::gdi::DeviceContext;
using platform::gdi::LookupDC;
using platform::gdi::SurfaceKind;

namespace platform::gdi
{
namespace
{

// Read on every window DC request, so a host set after objects or DCs exist applies to the next
// GetDC or BeginPaint; null until SetWindowSurfaceHost is called.
std::atomic<WindowSurfaceHost*> g_host{nullptr};

// Every call below resolves its handle here, so any unknown or null handle fails the same way,
// with ERROR_INVALID_HANDLE set as the last error; a null handle skips the lookup.
DeviceContext* Dc(HDC hdc)
{
    DeviceContext* dc = hdc ? LookupDC(hdc) : nullptr;
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// The host is asked to lend the window's surface first. When it refuses or is absent, a non-null
// hwnd fails with ERROR_INVALID_WINDOW_HANDLE. A null hwnd still gets a DC whose surface stays
// default-constructed and is not lent.
HDC MakeWindowDC(HWND hwnd, SurfaceKind kind, PAINTSTRUCT* ps)
{
    WindowSurfaceHost* host = g_host.load();
    WindowSurface surface;
    bool lent = false;
    if (host && host->Acquire(hwnd, kind, surface, ps)) {
        lent = true;
    } else if (hwnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The screen without a window layer: a DC that measures but draws nowhere.
    auto dc = std::make_unique<DeviceContext>(DeviceContext::Kind::Window, hwnd, kind);
    dc->SetSurface(surface);
    // Lent DCs must be handed back to the host exactly once, by ReleaseDC or EndPaint; a DC that
    // was not lent never calls Release.
    dc->lent = lent;
    return RegisterDC(std::move(dc));
}

// A brush handle, or a system colour index + 1 given in its place (as window classes do).
bool BrushColor(HBRUSH brush, COLORREF& color, bool& hollow)
{
    // Values from 1 up to COLOR_INFOBK + 1 are read as system colour indices plus one, so a value
    // of 1 gives GetSysColor(0) and is never hollow.
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value >= 1 && value <= COLOR_INFOBK + 1) {
        color = GetSysColor(static_cast<int>(value - 1));
        hollow = false;
        return true;
    }
    auto data = LookupObjectAs<BrushData>(brush, OBJ_BRUSH);
    if (!data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    color = data->logBrush.lbColor;
    // A hollow brush still succeeds; the fill calls below then return success without drawing
    // anything.
    hollow = data->IsNull();
    return true;
}

// A null text gives an empty view whatever the length. A negative length reads up to the
// terminator, but only DrawText can pass one here, because TextOut and GetTextExtentPoint32 refuse
// negative lengths first.
std::u16string_view TextOf(LPCTSTR text, int length)
{
    if (!text) return {};
    if (length < 0) return std::u16string_view(text);
    return std::u16string_view(text, static_cast<std::size_t>(length));
}

} // namespace

void SetWindowSurfaceHost(WindowSurfaceHost* host)
{
    g_host.store(host);
}

WindowSurfaceHost* GetWindowSurfaceHost()
{
    return g_host.load();
}

HDC CreateSurfaceDC(const WindowSurface& surface)
{
    // A Surface DC is not a window DC, so it is removed with DeleteDC; ReleaseDC refuses it.
    auto dc = std::make_unique<DeviceContext>(DeviceContext::Kind::Surface);
    dc->SetSurface(surface);
    return RegisterDC(std::move(dc));
}

} // namespace platform::gdi

using namespace platform::gdi;

HDC GetDC(HWND hwnd)
{
    return MakeWindowDC(hwnd, SurfaceKind::Client, nullptr);
}

HDC GetWindowDC(HWND hwnd)
{
    return MakeWindowDC(hwnd, SurfaceKind::Window, nullptr);
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    DeviceContext* dc = LookupDC(hdc);
    // Paint DCs end only through EndPaint, and memory or surface DCs only through DeleteDC.
    // Refusing them returns 0 without setting a last error.
    if (!dc || dc->kind != DeviceContext::Kind::Window || dc->surfaceKind == SurfaceKind::Paint) return 0;
    const SurfaceKind kind = dc->surfaceKind;
    const bool lent = dc->lent;
    // The DC's own window is preferred over the argument, so a mismatched hwnd still returns the
    // right window's surface. Screen DCs have no window and fall back to the argument.
    const HWND owner = dc->hwnd ? dc->hwnd : hwnd;
    // kind, lent and owner are copied first because dc must not be read once DestroyDC has run.
    // The DC is then unregistered before the host takes its surface back.
    DestroyDC(hdc);
    if (lent) {
        if (WindowSurfaceHost* host = GetWindowSurfaceHost()) host->Release(owner, kind);
    }
    return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!ps || !hwnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *ps = PAINTSTRUCT{};
    HDC hdc = MakeWindowDC(hwnd, SurfaceKind::Paint, ps);
    ps->hdc = hdc;
    // Only a surface the host lent gets BeganPaint, so a paint DC the host refused never notifies
    // it.
    if (hdc && LookupDC(hdc)->lent) {
        if (WindowSurfaceHost* host = GetWindowSurfaceHost()) host->BeganPaint(hwnd, ps);
    }
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps) return FALSE;
    DeviceContext* dc = LookupDC(ps->hdc);
    // Only paint DCs are accepted here. Unlike ReleaseDC, the surface is released under the hwnd
    // argument, not the DC's own window.
    if (!dc || dc->surfaceKind != SurfaceKind::Paint) return FALSE;
    const bool lent = dc->lent;
    DestroyDC(ps->hdc);
    if (lent) {
        if (WindowSurfaceHost* host = GetWindowSurfaceHost()) host->Release(hwnd, SurfaceKind::Paint);
    }
    return TRUE;
}

HDC CreateCompatibleDC(HDC hdc)
{
    // The given DC is only checked for validity. The new memory DC takes no state from it, and a
    // null handle is allowed.
    if (hdc && !Dc(hdc)) return nullptr;
    return RegisterDC(std::make_unique<DeviceContext>(DeviceContext::Kind::Memory));
}

BOOL DeleteDC(HDC hdc)
{
    DeviceContext* dc = Dc(hdc);
    // Window DCs go back with ReleaseDC or EndPaint.
    if (!dc || dc->kind == DeviceContext::Kind::Window) return FALSE;
    return DestroyDC(hdc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->Select(object) : nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->Current(type) : nullptr;
}

int SaveDC(HDC hdc)
{
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->Save() : 0;
}

BOOL RestoreDC(HDC hdc, int savedDC)
{
    DeviceContext* dc = Dc(hdc);
    return dc && dc->Restore(savedDC) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc) return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        // Fixed, so point sizes give the same pixel heights everywhere.
        return 96;
    case HORZRES:
        // Reports the size of the image currently behind the DC, or 0 when there is none.
        return dc->Image() ? dc->Image()->width() : 0;
    case VERTRES:
        return dc->Image() ? dc->Image()->height() : 0;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc) return CLR_INVALID;
    // std::exchange hands back the previous colour, which is what the Set calls return;
    // CLR_INVALID marks a bad DC.
    return std::exchange(dc->state.textColor, color);
}

COLORREF GetTextColor(HDC hdc)
{
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->state.bkColor, color);
}

COLORREF GetBkColor(HDC hdc)
{
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->state.bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    DeviceContext* dc = Dc(hdc);
    // Only TRANSPARENT and OPAQUE are kept. Any other mode leaves the state unchanged and returns
    // 0, the same as a bad handle.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->state.bkMode, mode);
}

int GetBkMode(HDC hdc)
{
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->state.bkMode : 0;
}

int SetROP2(HDC hdc, int rop2)
{
    DeviceContext* dc = Dc(hdc);
    // Modes outside R2_BLACK to R2_WHITE are refused and the current mode is kept.
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(dc->state.rop2, rop2);
}

int GetROP2(HDC hdc)
{
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->state.rop2 : 0;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc) return FALSE;
    // The old position is reported before the move, so passing previous back to MoveToEx restores
    // it.
    if (previous) *previous = dc->state.position;
    dc->MoveTo(x, y);
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc) return FALSE;
    dc->LineTo(x, y);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    DeviceContext* dc = Dc(hdc);
    // Fewer than two points form no segment, so they are refused rather than drawn as nothing.
    if (!dc || !points || count < 2) return FALSE;
    dc->Polyline(points, count);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc) return FALSE;
    dc->Rectangle(RECT{left, top, right, bottom});
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc) return FALSE;
    dc->Ellipse(RECT{left, top, right, bottom});
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* dc = Dc(hdc);
    COLORREF color;
    bool hollow;
    if (!dc || !rect || !BrushColor(brush, color, hollow)) return 0;
    if (!hollow) dc->Fill(*rect, color);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* dc = Dc(hdc);
    COLORREF color;
    bool hollow;
    if (!dc || !rect || !BrushColor(brush, color, hollow)) return 0;
    if (!hollow) dc->Frame(*rect, color);
    return 1;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    DeviceContext* dc = Dc(hdc);
    auto region = LookupObjectAs<RgnData>(rgn, OBJ_REGION);
    COLORREF color;
    bool hollow;
    if (!dc || !region || !BrushColor(brush, color, hollow)) return FALSE;
    if (!hollow) dc->FillRegion(region->region, color);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc || !rect) return FALSE;
    dc->Edge(*rect, edge, flags);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    DeviceContext* d = Dc(dest);
    // The source is looked up only when the destination is valid, so the last error names the
    // first bad handle.
    DeviceContext* s = d ? Dc(src) : nullptr;
    if (!d || !s) return FALSE;
    // The programs copy only; other raster operations are refused rather than approximated.
    if (rop != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return d->BitBlt(x, y, width, height, *s, srcX, srcY) ? TRUE : FALSE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int length)
{
    DeviceContext* dc = Dc(hdc);
    // A null text is accepted only with length 0, which draws nothing through an empty view.
    if (!dc || length < 0 || (!text && length > 0)) return FALSE;
    return dc->TextOut(x, y, TextOf(text, length)) ? TRUE : FALSE;
}

int DrawText(HDC hdc, LPCTSTR text, int length, LPRECT rect, UINT format)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc || !rect) return 0;
    // The length is passed through unchecked, so a negative one means a terminated string and a
    // null text draws as empty.
    return dc->DrawText(TextOf(text, length), *rect, format);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int length, LPSIZE size)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc || !size || length < 0 || (!text && length > 0)) return FALSE;
    return dc->TextExtent(TextOf(text, length), *size) ? TRUE : FALSE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC metrics)
{
    DeviceContext* dc = Dc(hdc);
    if (!dc || !metrics) return FALSE;
    return dc->TextMetrics(*metrics) ? TRUE : FALSE;
}

BOOL platform::DrawBitmapBlended(HDC hdc, HBITMAP bitmap, const RECT& dest)
{
    DeviceContext* dc = Dc(hdc);
    auto data = LookupObjectAs<BitmapData>(bitmap, OBJ_BITMAP);
    if (!dc || !data) return FALSE;
    // The whole bitmap is scaled into dest; success is reported once both handles resolve,
    // whatever was drawn.
    dc->DrawScaled(data->image, dest);
    return TRUE;
}
