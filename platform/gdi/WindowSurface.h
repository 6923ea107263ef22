// How the window layer lends its pixels to DCs.
//
// Each window's pixels live in a QImage backing store owned by the window layer
// (one image per top-level Qt window; child windows draw into their top-level
// window's image through an origin and a clip). A window DC draws straight into
// that image; the window layer blits the image to the screen (or saves it as a
// screenshot) when the DC is released or the paint ends.
//
// The window layer installs one host at start-up, on the UI thread, before any
// window DC is asked for:
//
//   class Surfaces : public platform::gdi::WindowSurfaceHost { ... };
//   platform::gdi::SetWindowSurfaceHost(&surfaces);
//
// Then CPaintDC(pWnd) / BeginPaint(hwnd, &ps), CClientDC(pWnd) / GetDC(hwnd) and
// CWindowDC(pWnd) / GetWindowDC(hwnd) call Acquire; EndPaint and ReleaseDC call
// Release. GetDC(NULL) asks for the screen (hwnd NULL). Without a host (or when
// Acquire fails) the DC still measures text but draws nowhere, like a window that
// is entirely covered.
//
// The window layer may also make a DC on any 32-bit image of its own with
// CreateSurfaceDC (for example to paint a control or a screenshot); DeleteDC ends it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <functional>

#include "platform/base/Win32Types.h"
#include "platform/gdi/GdiTypes.h"

class CWnd;

namespace platform::gdi
{

enum class SurfaceKind {
    Client, // GetDC / CClientDC: the client area
    Window, // GetWindowDC / CWindowDC: the whole window with its non-client part
    Paint,  // BeginPaint / CPaintDC: the client area clipped to the update region
};

struct WindowSurface {
    // Format_RGB32 or Format_ARGB32(_Premultiplied); nullptr draws nowhere.
    QImage* image = nullptr;
    // Image position of the DC's (0, 0): the client (or window) origin.
    QPoint origin;
    // Image pixels the DC may touch: the visible part of the window, limited to its
    // window region and, for Paint, to the update region. Empty: nothing.
    QRegion clip;
    // Paint only, may be empty: puts what lies beneath the window under the
    // paint's area. The DC calls it once, before it first draws or is read:
    // with false when that drawing covers the whole clip opaquely (nothing
    // beneath would show), with true otherwise. A paint that never draws
    // leaves it to the window layer at Release.
    std::function<void(bool needed)> underlay;
};

class WindowSurfaceHost
{
public:
    virtual ~WindowSurfaceHost() = default;

    // The HWND of a CWnd (CPaintDC, CClientDC and CWindowDC take CWnd pointers).
    virtual HWND HandleOf(CWnd* wnd) = 0;
    // Lends the surface for a DC on hwnd. For Paint, also fills ps->rcPaint (client
    // coordinates) and validates the update region, as BeginPaint does.
    virtual bool Acquire(HWND hwnd, SurfaceKind kind, WindowSurface& surface, PAINTSTRUCT* ps) = 0;
    // Called by BeginPaint once the DC exists: the place to send WM_ERASEBKGND with
    // ps->hdc when erasing was requested, and to set ps->fErase.
    virtual void BeganPaint(HWND hwnd, PAINTSTRUCT* ps) { (void)hwnd, (void)ps; }
    // The DC is gone (ReleaseDC, EndPaint): what was drawn may be shown now.
    virtual void Release(HWND hwnd, SurfaceKind kind) = 0;
};

void SetWindowSurfaceHost(WindowSurfaceHost* host);
WindowSurfaceHost* GetWindowSurfaceHost();

// A DC drawing into `surface` (not tied to a window); DeleteDC ends it. The image
// must outlive the DC.
HDC CreateSurfaceDC(const WindowSurface& surface);

} // namespace platform::gdi
