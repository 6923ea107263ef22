// CPaintDC: the DC of an OnPaint handler (BeginPaint in the constructor, EndPaint
// in the destructor), drawing into the window's backing store clipped to the
// update region. The window layer provides the surface (WindowSurface.h).
#pragma once

#include "platform/gdi/DC.h"

class CWnd;

class CPaintDC : public CDC
{
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd = nullptr;
};
