#include "platform/gdi/WindowDC.h"

#include "platform/gdi/WindowSurface.h"

IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CWindowDC::CWindowDC(CWnd* wnd)
{
    platform::gdi::WindowSurfaceHost* host = platform::gdi::GetWindowSurfaceHost();
    m_hWnd = host && wnd ? host->HandleOf(wnd) : nullptr;
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
