// CWindowDC: a DC on a whole window, non-client part included (GetWindowDC).
#pragma once

#include "platform/gdi/DC.h"

class CWnd;

class CWindowDC : public CDC
{
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};
