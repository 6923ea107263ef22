// The drawing calls: GDI objects, device contexts and drawing on them, on QImage
// surfaces through our own rasteriser (no anti-aliasing anywhere).
//
// Objects (pens, brushes, fonts, bitmaps, regions) are handles to descriptions.
// They may be created at any time, also during static initialisation before the
// application object exists; fonts are realised on first measurement or drawing,
// which needs the GUI application. Handle values are never reused, so a stale
// handle fails instead of reaching another object.
//
// Threads: objects may be created and deleted on any thread. A device context and
// whatever is drawn through it belong to one thread at a time (the UI thread for
// window DCs); text needs the GUI application and runs on the UI thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/base/Win32Types.h"
#include "platform/gdi/GdiTypes.h"

// ---- Objects -------------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* logPen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush);
HFONT CreateFontIndirect(const LOGFONT* logFont);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCTSTR face);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// From the module's RT_BITMAP resource (a .bmp file or a packed DIB).
HBITMAP LoadBitmap(HINSTANCE instance, LPCTSTR name);
HGDIOBJ GetStockObject(int index);
// An object still selected into a DC stays alive until it is deselected; its
// handle is invalid at once. Stock objects are never deleted.
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, LPVOID buffer);
DWORD GetObjectType(HGDIOBJ object);

// ---- Regions -------------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, LPRECT rect);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL EqualRgn(HRGN a, HRGN b);

// ---- Device contexts -----------------------------------------------------------------
// Window DCs come from the window layer (see WindowSurface.h); GetDC(NULL) is the screen.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int savedDC);
int GetDeviceCaps(HDC hdc, int index);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);

// ---- Drawing -------------------------------------------------------------------------
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);

BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int length);
int DrawText(HDC hdc, LPCTSTR text, int length, LPRECT rect, UINT format);
BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int length, LPSIZE size);
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC metrics);

COLORREF GetSysColor(int index);

namespace platform
{

// A bitmap from BMP bytes: a packed DIB as stored in resources (header, colour
// table, bits) or a whole .bmp file. 1-, 4-, 8-bit palettised, 24- and 32-bit
// uncompressed. NULL for anything damaged or truncated.
HBITMAP CreateBitmapFromDib(const void* data, std::size_t size);
// A bitmap with alpha from PNG (or any format Qt reads) bytes. NULL when undecodable.
HBITMAP CreateBitmapFromImageData(const void* data, std::size_t size);
// The whole bitmap scaled smoothly to `dest` and blended over the DC's pixels by
// its alpha (what the launcher's picture buttons need).
BOOL DrawBitmapBlended(HDC hdc, HBITMAP bitmap, const RECT& dest);

// Live objects of one kind (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION),
// stock objects excluded; an object deleted while selected counts until deselected.
int GdiObjectCount(DWORD objType);

} // namespace platform

// ---- Watching text (tests) -----------------------------------------------------------
namespace platform::gdi
{
// A line of text as it was drawn: its text, the box its glyph cells take and
// the part of that box that reached the surface (inside the surface, the clip
// and, for DrawText, the formatting rectangle; empty when none did), in the
// surface's pixels.
struct DrawnText {
    std::u16string text;
    RECT box{};
    RECT shown{};
    const void* surface = nullptr;
};
// Tests watch what the screens draw, to find text cut at an edge or drawn over
// other text. One observer at a time, set and called on the UI thread; an empty
// function ends the watch.
void SetTextObserver(std::function<void(const DrawnText&)> observer);
} // namespace platform::gdi
