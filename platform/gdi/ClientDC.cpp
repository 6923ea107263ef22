/*
 * Gets a DC for the HWND that the window-surface host gives for the CWnd, and releases it against
 * that same HWND when destroyed.
 */
#include "platform/gdi/ClientDC.h"

#include "platform/gdi/WindowSurface.h"

IMPLEMENT_DYNAMIC(CClientDC, CDC)

CClientDC::CClientDC(CWnd* wnd)
{
    platform::gdi::WindowSurfaceHost* host = platform::gdi::GetWindowSurfaceHost();
    m_hWnd = host && wnd ? host->HandleOf(wnd) : nullptr;
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
