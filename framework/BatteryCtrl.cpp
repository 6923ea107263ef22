#include "framework/BatteryCtrl.h"

#include "platform/gdi/PaintDC.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace
{

struct RegionRects {
    RECT terminal;
    RECT body;
};

// Window coordinates, right and bottom exclusive; by style.
const RegionRects kRegions[3] = {
    {{7, 0, 15, 5}, {0, 5, 22, 48}},
    {{0, 7, 6, 15}, {5, 0, 48, 22}},
    {{42, 7, 48, 15}, {0, 0, 44, 22}},
};

} // namespace

BEGIN_MESSAGE_MAP(CBatteryCtrl, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_MESSAGE(WM_BATTERY_LEVEL, OnBatteryLevel)
END_MESSAGE_MAP()

CBatteryCtrl::CBatteryCtrl() : m_pMonitor(new CBatteryMonitor) {}

CBatteryCtrl::~CBatteryCtrl()
{
    // The monitor's thread ends before anything it posts to goes away.
    delete m_pMonitor;
    if (m_hWnd) DestroyWindow();
}

void CBatteryCtrl::SetLevel(int level)
{
    if (level < 0 || level > 6) return;
    m_nLevel = level;
    m_nBitmapId = level < 6 ? 2000 + 6 * m_nStyle + level : 2020;
}

void CBatteryCtrl::SetStyle(short style)
{
    // Only the three pictures sets exist; another style would name missing bitmaps.
    m_nStyle = style >= 0 && style <= 2 ? style : 0;
}

void CBatteryCtrl::SetOwnerWnd(HWND owner)
{
    m_hOwner = owner;
}

BOOL CBatteryCtrl::Create(short style, int x, int y, CWnd* pOwner, UINT nID, const float thresholds[6])
{
    for (int i = 0; i < 6; ++i)
        m_fThresholds[i] = thresholds[i];
    SetStyle(style);
    SetOwnerWnd(pOwner ? pOwner->GetSafeHwnd() : nullptr);
    BuildWindowRegion();
    static LPCTSTR s_className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    const int cx = m_nStyle == 0 ? 23 : 49;
    const int cy = m_nStyle == 0 ? 49 : 23;
    CRect rect(x, y, x + cx, y + cy);
    if (!CreateEx(WS_EX_STATICEDGE, s_className, u"", WS_CHILD, rect, pOwner, nID)) return FALSE;
    StartMonitor();
    return TRUE;
}

void CBatteryCtrl::BuildWindowRegion()
{
    const RegionRects& r = kRegions[m_nStyle];
    CRgn terminal;
    m_rgnWindow.DeleteObject();
    m_rgnWindow.CreateRectRgnIndirect(&r.body);
    terminal.CreateRectRgnIndirect(&r.terminal);
    m_rgnWindow.CombineRgn(&m_rgnWindow, &terminal, RGN_OR);
}

void CBatteryCtrl::StartMonitor()
{
    m_pMonitor->m_nStartLevel = m_nLevel;
    m_pMonitor->m_hTargetWnd = m_hWnd;
    m_pMonitor->LoadBatteryThresholds(m_fThresholds);
    m_pMonitor->OpenBatteryAdc();
}

int CBatteryCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    // The window owns the region it is given, so it gets a copy of ours.
    CRgn shape;
    shape.CreateRectRgn(0, 0, 0, 0);
    shape.CopyRgn(&m_rgnWindow);
    SetWindowRgn(static_cast<HRGN>(shape.Detach()), FALSE);
    CRect client;
    GetClientRect(&client);
    CDC* pDC = GetDC();
    m_dcMem.CreateCompatibleDC(pDC);
    m_bmpMem.CreateCompatibleBitmap(pDC, client.Width(), client.Height());
    ReleaseDC(pDC);
    OnBatteryLevel(static_cast<WPARAM>(m_nLevel), 0);
    return 0;
}

void CBatteryCtrl::ShowBitmap()
{
    m_bmpPicture.DeleteObject();
    m_bmpPicture.LoadBitmap(static_cast<UINT>(m_nBitmapId));
    Invalidate(FALSE);
    UpdateWindow();
}

void CBatteryCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (!m_bmpPicture.GetSafeHandle()) return;
    CBitmap* old = m_dcMem.SelectObject(&m_bmpPicture);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &m_dcMem, 0, 0, SRCCOPY);
    m_dcMem.SelectObject(old);
}

LRESULT CBatteryCtrl::OnBatteryLevel(WPARAM wParam, LPARAM)
{
    const int level = static_cast<int>(wParam);
    // A value below 0 never comes from the monitor; it shows the unknown picture.
    if (level >= 0 && level < 6) {
        m_nBitmapId = 2000 + 6 * m_nStyle + level;
        ShowBitmap();
        if (m_nLevel == level && (level == 1 || level == 0) && m_hOwner)
            ::PostMessage(m_hOwner, WM_LOW_BATTERY, static_cast<WPARAM>(level), 0);
    } else {
        m_nBitmapId = 2020;
        ShowBitmap();
    }
    m_nLevel = level;
    return 1;
}
