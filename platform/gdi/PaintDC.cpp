#include "platform/gdi/PaintDC.h"

#include "platform/gdi/WindowSurface.h"

IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CPaintDC::CPaintDC(CWnd* wnd)
{
    platform::gdi::WindowSurfaceHost* host = platform::gdi::GetWindowSurfaceHost();
    m_hWnd = host && wnd ? host->HandleOf(wnd) : nullptr;
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    if (m_hDC) {
        Detach();
        ::EndPaint(m_hWnd, &m_ps);
    }
}
