#include "network/screens/IconArea.h"

#include "framework/DialogHelpers.h"
#include "framework/SysPara.h"
#include "framework/UiState.h"
#include "network/UploadHost.h"
#include "network/UploadManager.h"
#include "network/wifi/NetManager.h"
#include "network/wifi/WifiCommands.h"
#include "platform/gdi/DC.h"

IMPLEMENT_DYNAMIC(CIconArea, CPropertyPage)

BEGIN_MESSAGE_MAP(CIconArea, CPropertyPage)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CIconArea::CIconArea() : CPropertyPage(IDD, 0, 40) {}

BOOL CIconArea::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The band above the result graph's pane, beside the battery indicator.
    const CRect& below = g_UiState.m_rcGraphPane;
    ScaleDialogControls(this, &g_UiState.m_fonts[2], CRect(below.left, 0, below.right, below.top));
    const int x0 = 30;
    const struct {
        int id;
        int left;
    } places[] = {{IDC_TRANSFER, x0}, {IDC_LOGIN, x0 + 33}, {IDC_NETWORK, x0 + 66}};
    const UINT pictures[] = {154, 156, 155};
    for (int i = 0; i < 3; ++i) {
        if (!m_icons[i].SubclassDlgItem(places[i].id, this)) continue;
        if (m_bmpIcons[i].LoadBitmap(pictures[i])) m_icons[i].SetBitmap(m_bmpIcons[i]);
        m_icons[i].MoveWindow(places[i].left, 0, 32, 32, TRUE);
        m_icons[i].ShowWindow(SW_HIDE);
    }
    SetTimer(kTimer, 1000, nullptr);
    return TRUE;
}

void CIconArea::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTimer) RefreshIcons();
    CPropertyPage::OnTimer(nIDEvent);
}

int CIconArea::QueryAssociation()
{
    CString ssid = g_SysPara.m_strSSID;
    int associated = 0;
    GetAssociatedNetwork(ssid, associated);
    return associated == 1 && !ssid.IsEmpty() ? 1 : 0;
}

BOOL CIconArea::QueryLink()
{
    return GetNetManager().IsNetworkConnected(u"") ? TRUE : FALSE;
}

void CIconArea::RefreshIcons()
{
    IconTickState state;
    state.m_nAssociated = QueryAssociation();
    if (state.m_nAssociated != 1) state.m_bLinkUp = QueryLink();
    if (CUploadManager* manager = GetHostUploadManager()) {
        state.m_bHaveManager = TRUE;
        CString text;
        int protocolState = -2;
        manager->GetUploadStatus(text, protocolState, state.m_nLoginState);
        state.m_bAllDone = manager->AllUploadsDone();
    }
    ApplyTick(state);
}

void CIconArea::ShowIcon(int nID, BOOL bShow)
{
    if (CWnd* icon = GetDlgItem(nID)) icon->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CIconArea::ApplyTick(const IconTickState& state)
{
    const int associated = state.m_nAssociated == 1 ? 1 : 0;
    const int net = associated ? 1 : (state.m_bLinkUp ? 1 : 0);
    if (m_bNetShown != net) {
        ShowIcon(IDC_NETWORK, net);
        m_bNetShown = net;
    }
    if (!state.m_bHaveManager) {
        m_bLoginShown = 0;
        return;
    }
    int login = m_bLoginShown;
    if (state.m_nLoginState == -1 || !associated)
        login = 0;
    else if (state.m_nLoginState == 0)
        login = 1;
    if (m_bLoginShown != login) {
        ShowIcon(IDC_LOGIN, login);
        m_bLoginShown = login;
    }
    ShowIcon(IDC_TRANSFER, !state.m_bAllDone && associated && state.m_nLoginState == 0);
}

HBRUSH CIconArea::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
