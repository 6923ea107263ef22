#include "network/wifi/WifiDlg.h"

#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "network/UploadHost.h"
#include "network/wifi/WifiCommands.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CWifiDlg, CDialog)

BEGIN_MESSAGE_MAP(CWifiDlg, CDialog)
ON_BN_CLICKED(IDC_SEARCH, OnSearch)
ON_BN_CLICKED(IDC_CONNECT, OnConnect)
ON_BN_CLICKED(IDOK, OnOK)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace
{

CString Message(int number)
{
    return LoadLangMessage(number, g_SysPara.GetLangFilePath());
}

} // namespace

CWifiDlg::CWifiDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CWifiDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBString(pDX, IDC_ADAPTER, m_strAdapter);
    DDX_Control(pDX, IDC_ADAPTER, m_cbAdapter);
    DDX_Control(pDX, IDC_NETWORK, m_cbNetwork);
    DDX_CBString(pDX, IDC_NETWORK, m_strNetwork);
    DDX_Text(pDX, IDC_KEY, m_strKey);
    DDX_Text(pDX, IDC_SERVER_ADDRESS, g_SysPara.m_strFtpAddress);
    DDX_Text(pDX, IDC_SERVER_PORT, g_SysPara.m_nChannel);
    DDX_Check(pDX, IDC_NO_NET_PROMPT, g_SysPara.m_bNoNetPrompt);
}

BOOL CWifiDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcScreen);
    ApplyLangToDialog(this, IDD, g_SysPara.GetLangFilePath());
    LayoutGroups();
    FillAdapterCombo(&m_cbAdapter, &m_cbNetwork);
    PreselectSavedNetwork();
    KillTimer(kWaitTimer);
    return TRUE;
}

void CWifiDlg::LayoutGroups()
{
    CWnd* wifi = GetDlgItem(IDC_WIFI_GROUP);
    CWnd* server = GetDlgItem(IDC_SERVER_GROUP);
    if (!wifi || !server) return;
    CRect rcWifi;
    CRect rcServer;
    wifi->GetWindowRect(&rcWifi);
    server->GetWindowRect(&rcServer);
    ScreenToClient(&rcWifi);
    ScreenToClient(&rcServer);
    rcWifi.bottom = rcServer.top - 10;
    wifi->MoveWindow(&rcWifi);
    rcServer.bottom = rcServer.top + rcWifi.Height() * 3 / 4;
    server->MoveWindow(&rcServer);
}

void CWifiDlg::PreselectSavedNetwork()
{
    for (int i = 0; i < m_cbNetwork.GetCount(); ++i) {
        CString text;
        m_cbNetwork.GetLBText(i, text);
        if (text == g_SysPara.m_strSSID) {
            m_cbNetwork.SetCurSel(i);
            SetDlgItemText(IDC_KEY, g_SysPara.m_strPassword);
        }
    }
}

void CWifiDlg::OnSearch()
{
    FillNetworkCombo(&m_cbAdapter, &m_cbNetwork);
    PreselectSavedNetwork();
}

void CWifiDlg::OnConnect()
{
    // The server's address, port and the check box are taken here, whatever
    // the operator does afterwards.
    UpdateData(TRUE);
    CString key;
    GetDlgItemText(IDC_KEY, key);
    if (key.IsEmpty()) {
        ShowPromptBox(Message(255), u"", 0);
        return;
    }
    ConnectSelectedNetwork(&m_cbNetwork, key);
    std::fill(key.Str().begin(), key.Str().end(), u'\0');
    // A second Connect restarts the period but keeps the count.
    SetTimer(kWaitTimer, kWaitPeriod, nullptr);
}

void CWifiDlg::OnTimer(UINT_PTR)
{
    if (m_nWaitTicks < kWaitTicks) {
        ++m_nWaitTicks;
        if (GetHostNetShown()) {
            KillTimer(kWaitTimer);
            m_nWaitTicks = 0;
            ShowPromptBox(Message(265), u"", 0);
        }
        return;
    }
    m_nWaitTicks = 0;
    KillTimer(kWaitTimer);
    ShowPromptBox(Message(266), u"", 0);
}

void CWifiDlg::OnOK()
{
    UpdateData(TRUE);
    CDialog::OnOK();
}

BOOL CWifiDlg::PreTranslateMessage(MSG* pMsg)
{
    if (IsTapOn(pMsg, this, IDC_KEY)) {
        theApp.TypeSecretFullScreen(GetDlgItem(IDC_KEY), Message(270), kKeyLimit);
        return TRUE;
    }
    struct Field {
        int id;
        int message;
        int kind;
        int limit;
        CValueRange range;
    };
    static const Field fields[] = {
        {IDC_SERVER_ADDRESS, 271, 0, kAddressLimit, CValueRange(1.0f, 10000.0f)},
        {IDC_SERVER_PORT, 272, 4, kPortLimit, CValueRange(1, 65535)},
    };
    for (const Field& f : fields) {
        if (!IsTapOn(pMsg, this, f.id)) continue;
        GetDlgItem(f.id)->SetFocus();
        theApp.ShowKeyboardFullScreen(Message(f.message), f.kind, f.limit, f.range, TRUE);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

HBRUSH CWifiDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
