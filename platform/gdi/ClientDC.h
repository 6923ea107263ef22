// CClientDC: a DC on a window's client area (GetDC/ReleaseDC); a NULL window is
// the screen. Used for measuring text and making compatible memory DCs.
#pragma once

#include "platform/gdi/DC.h"

class CWnd;

class CClientDC : public CDC
{
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};
